10 REM DEF FN with and without parameters, string functions, globals inside
20 DEF FNA(X) = X * X
30 DEF FNB(X, Y) = X + Y * K
40 DEF FNC = K * 10
50 DEF FNS$(A$) = A$ + "!" + A$
60 K = 2
70 PRINT FNA(3); FNB(1, 2); FNC; FNS$("HI")
80 X = 100: PRINT FNA(4); X
90 K = 5: PRINT FNB(1, 2); FNC; FNA(FNA(2))
100 DEF FNR(X) = INT(X * 100 + .5) / 100: PRINT FNR(3.14159)
