10 REM WHILE ... WEND, nested, and one that does not run
20 I = 1
30 WHILE I <= 3
40 J = 1: WHILE J <= I: PRINT J;: J = J + 1: WEND
50 PRINT
60 I = I + 1
70 WEND
80 WHILE 0: PRINT "NOT HERE": WEND
90 PRINT "DONE"; I
