10 REM DEFINT, DEFDBL and DEFSTR give names their type by first letter
20 DEFINT I-K: DEFDBL D: DEFSTR S
30 I = 7.6: J = -3.5: D = 1# / 3: S = "hello"
40 PRINT I; J; D; S
50 K! = 2.5: PRINT K!; K
60 X = 1 / 3: PRINT X
