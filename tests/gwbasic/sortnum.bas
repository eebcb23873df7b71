10 REM A classic bubble sort of numbers read from DATA
20 N = 8: DIM A(N)
30 FOR I = 1 TO N: READ A(I): NEXT I
40 FOR I = 1 TO N - 1
50 FOR J = 1 TO N - I
60 IF A(J) > A(J + 1) THEN SWAP A(J), A(J + 1)
70 NEXT J, I
80 FOR I = 1 TO N: PRINT A(I);: NEXT I: PRINT
90 DATA 5, -2, 3.5, 100, 0, 7, -15, 2
