10 REM GOSUB into itself: a recursive factorial with an explicit stack
20 DIM S(20)
30 N = 6: R = 1: GOSUB 100: PRINT "6! ="; R
40 N = 10: R = 1: GOSUB 100: PRINT "10! ="; R
50 END
100 IF N <= 1 THEN RETURN
110 R = R * N: N = N - 1: GOSUB 100
120 RETURN
