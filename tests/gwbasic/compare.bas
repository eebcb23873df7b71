10 REM Comparisons give -1 for true and 0 for false
20 PRINT 1 < 2; 1 > 2; 2 = 2; 2 <> 2; 3 <= 3; 3 >= 4
30 PRINT "ABC" < "ABD"; "B" > "ABC"; "A" = "A"; "" < "A"; "a" > "Z"
40 X = (5 > 3) * 10: PRINT X
50 PRINT (1 < 2) + (2 < 3); -(4 = 4)
60 PRINT 1 < 2 AND 3 < 4; 1 > 2 OR 3 > 4
70 IF 5 THEN PRINT "NONZERO IS TRUE"
80 IF 0 THEN PRINT "NOT HERE" ELSE PRINT "ZERO IS FALSE"
90 PRINT 1 = 1 = -1; 2 < 3 < 1
