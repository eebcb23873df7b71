10 REM Arrays of two dimensions
20 DIM B(3, 4)
30 FOR I = 0 TO 3: FOR J = 0 TO 4: B(I, J) = I * 10 + J: NEXT J: NEXT I
40 FOR I = 0 TO 3
50 FOR J = 0 TO 4: PRINT B(I, J);: NEXT J
60 PRINT
70 NEXT I
80 DIM C$(2, 2): C$(1, 2) = "ONE-TWO": PRINT C$(1, 2); "["; C$(2, 1); "]"
90 DIM D%(1, 1, 1): D%(1, 1, 1) = 7: PRINT D%(1, 1, 1) + D%(0, 0, 0)
