10 REM MID$, LEFT$ and RIGHT$ as functions; MID$ as a statement overwrites in place
20 A$ = "HELLO WORLD"
30 PRINT MID$(A$, 7); "|"; MID$(A$, 2, 3); "|"; MID$(A$, 20); "|"; MID$(A$, 10, 5)
40 PRINT LEFT$(A$, 5); "|"; RIGHT$(A$, 5); "|"; LEFT$(A$, 0); "|"; RIGHT$(A$, 20)
50 MID$(A$, 1, 5) = "JELLY": PRINT A$
60 MID$(A$, 7) = "THERE!!!": PRINT A$
70 MID$(A$, 2, 1) = "ABC": PRINT A$
80 B$ = "ABC": MID$(B$, 3) = "XYZ": PRINT B$; LEN(B$)
