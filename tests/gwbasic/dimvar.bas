10 REM DIM with sizes computed at run time, and arrays summed in loops
20 N = 5: DIM A(N), B(N * 2)
30 FOR I = 0 TO N: A(I) = I * I: NEXT I
40 S = 0: FOR I = 0 TO N: S = S + A(I): NEXT I: PRINT "SUM"; S
50 FOR I = 0 TO N * 2: B(I) = N * 2 - I: NEXT I
60 FOR I = 0 TO N * 2 STEP 2: PRINT B(I);: NEXT I: PRINT
