A$ = ""
FOR I = 1 TO 20000
A$ = A$ + "x"
NEXT I
PRINT LEN(A$)
C = 0
FOR I = 1 TO 200000
IF MID$(A$, 5, 3) = "xxx" THEN C = C + 1
NEXT I
PRINT C
