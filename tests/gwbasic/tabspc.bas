10 REM TAB(n) and SPC(n); TAB behind the cursor goes to the next line
20 PRINT TAB(5); "X"; TAB(10); "Y"
30 PRINT "ABCDEFGHIJ"; TAB(5); "Z"
40 PRINT SPC(3); "S"; SPC(0); "T"; SPC(2); 1
50 PRINT TAB(33); "DIAMOND"
60 FOR I = 1 TO 4: PRINT TAB(I * 2); "*": NEXT I
70 PRINT "A"; TAB(1); "B"
80 PRINT "POS"; POS(0)
