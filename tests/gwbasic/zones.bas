10 REM PRINT comma: the next zone of 14 columns; a trailing comma or semicolon
20 PRINT 1, 2, 3, 4, 5, 6
30 PRINT "A", "BB", "CCC"
40 PRINT "THIRTEEN CHAR", "FOURTEEN CHARS", "X"
50 PRINT "FIFTEEN CHARS..", "Y"
60 PRINT "ONE",
70 PRINT "TWO";
80 PRINT "THREE"
90 PRINT ,"SKIP", , "TWO"
100 PRINT -1, -22, -333
