10 REM PRINT items written without separators, and the semicolon's spacing
20 B$ = "bee": N = 3
30 PRINT "A"B$"C"
40 PRINT "N="N"!"
50 PRINT 1;2;-3
60 PRINT "X"N;N"Y"
70 PRINT 1 2 3
80 PRINT "SAME";"LINE";
90 PRINT
100 PRINT "END"
