10 REM NEXT J, I closes two loops; NEXT without a name closes the innermost
20 FOR I = 1 TO 3: FOR J = 1 TO 2
30 PRINT I; J;
40 NEXT J, I
50 PRINT
60 FOR I = 1 TO 2: FOR J = 5 TO 6: PRINT I * J;: NEXT: NEXT
70 PRINT
80 PRINT "AFTER:"; I; J
