10 REM SWAP numbers, strings and array elements
20 A = 1: B = 2: SWAP A, B: PRINT A; B
30 A$ = "LEFT": B$ = "RIGHT": SWAP A$, B$: PRINT A$; " "; B$
40 DIM C(3): C(1) = 10: C(3) = 30: SWAP C(1), C(3): PRINT C(1); C(3)
50 X% = 5: Y% = -5: SWAP X%, Y%: PRINT X%; Y%
