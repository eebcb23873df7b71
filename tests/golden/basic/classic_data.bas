' DATA, READ and RESTORE: numbers (signs, exponents, &H), quoted texts with
' commas and colons, plain texts with their inner blanks, a number read as
' text as written, RESTORE to a line without DATA (the next DATA after it),
' and a READ past the last item stopping the run at its line.
10 READ A, B$, C: PRINT A; "|"; B$; "|"; C
20 READ D$, E$, F: PRINT "["; D$; "]["; E$; "]"; F
30 DATA 1.5, HELLO, -3
40 DATA "A, QUOTED: ONE",  plain text  , 2E2: PRINT "after DATA"
50 READ G, H, I$: PRINT G; " "; H; " "; I$
60 DATA &H10, -.25, 7.50
70 RESTORE 50: READ X$: PRINT X$
80 RESTORE: READ X: PRINT X
90 READ X, X, X, X, X, X, X, X, X, X
100 PRINT "not here"
' stdout:  1.5 |HELLO|-3 
' stdout: [A, QUOTED: ONE][plain text] 200 
' stdout: after DATA
' stdout:  16  -.25  7.50
' stdout: &H10
' stdout:  1.5 
' stdout:
' stdout: Subscript out of range at 90
' expect-exit: 1
