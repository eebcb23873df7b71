' Arrays of several dimensions, lower bounds, bounds computed at the run,
' arrays used without DIM (10 in each dimension), OPTION BASE, and each
' index checked against its own dimension.
10 DIM C(1 TO 3, -2 TO 2), N$(2, 1)
20 FOR I = 1 TO 3: FOR J = -2 TO 2: C(I, J) = I * 10 + J: NEXT J: NEXT I
30 PRINT C(1, -2); " "; C(3, 2); " "; C(2, 0)
40 N$(2, 1) = "two-one": PRINT N$(2, 1); "["; N$(1, 1); "]"
50 K = 4: DIM E(K, K - 1), F(K TO K + 2): E(4, 3) = 43: F(6) = 6: PRINT E(4, 3); " "; F(6)
60 M(10, 10) = 6: M(0, 1) = 1: PRINT M(10, 10); " "; M(0, 1)
70 ON ERROR GOTO 200
80 PRINT C(1, 3)
90 PRINT C(0, 0)
100 PRINT E(5, 0)
110 PRINT F(3)
120 PRINT M(11, 0)
130 OPTION BASE 1
140 DIM G(2): G(1) = 1: G(2) = 2: PRINT G(1); " "; G(2)
150 PRINT G(0)
160 END
200 PRINT "error"; ERR; "at"; ERL
210 IF ERL = 80 THEN RESUME 90
220 IF ERL = 90 THEN RESUME 100
230 IF ERL = 100 THEN RESUME 110
240 IF ERL = 110 THEN RESUME 120
250 IF ERL = 120 THEN RESUME 130
260 RESUME 160
' stdout:  8   32   20 
' stdout: two-one[]
' stdout:  43   6 
' stdout:  6   1 
' stdout: error 8 at 80 
' stdout: error 8 at 90 
' stdout: error 8 at 100 
' stdout: error 8 at 110 
' stdout: error 8 at 120 
' stdout:  1   2 
' stdout: error 8 at 150 
