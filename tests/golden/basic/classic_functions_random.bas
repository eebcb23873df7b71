' DEF FN with and without parameters, parameters local to the function and
' other names the program's; RND's sequence from the start, RND(0) again,
' RND(-x) starting a sequence again, RANDOMIZE n, RND(x) with x at the run.
10 DEF FNA(X) = X * X
20 DEF FNB(X, Y) = X + Y * K
30 DEF FNC = K * 10
40 DEF FNS$(A$) = A$ + "!" + A$
50 K = 2: X = 100
60 PRINT FNA(3); " "; FNB(1, 2); " "; FNC; " "; FNS$("HI"); " "; X
70 K = 5: PRINT FNB(1, 2); " "; FNA(FNA(2)); " "; FNA(X / 10)
80 DEF FNR(X) = INT(X * 1E7)
90 PRINT FNR(RND); " "; FNR(RND); " "; FNR(RND(0)); " "; FNR(RND(1))
100 PRINT FNR(RND(-1)); " "; FNR(RND); " "; FNR(RND(-1))
110 RANDOMIZE 42: PRINT FNR(RND)
120 Z = 0: PRINT FNR(RND(Z)); " "; FNR(RND(Z + 1))
' stdout:  9   5   20  HI!HI  100 
' stdout:  11   16   100 
' stdout:  1213501   6518609   6518609   8688611 
' stdout:  6508600   6545177   6508600 
' stdout:  4854634 
' stdout:  4854634   6381342 
