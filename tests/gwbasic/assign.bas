10 REM LET, assignment of each type, and expressions reading what was just stored
20 LET A = 5
30 B = A * 2: LET C$ = "STR": D% = B + .6
40 PRINT A; B; C$; D%
50 A = A + 1: A = A * A: PRINT A
60 E$ = C$: C$ = "CHANGED": PRINT E$; " "; C$
70 LET F# = 1 / 8: PRINT F#
