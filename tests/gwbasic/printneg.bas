10 REM Numbers next to strings: the sign column and the blank after
20 PRINT "A"; -1; "B"; 1; "C"
30 PRINT "X" + STR$(2) + "Y"
40 A = -3: B = 4: PRINT A; B; A * B; -A
50 PRINT "("; 0; ")"; "("; -0.5; ")"
