10 REM REM and ' comments; a colon inside a REM, a string or DATA stays there
20 PRINT "ONE": REM A COMMENT: PRINT "NOT HERE"
30 PRINT "TWO" ' ANOTHER: PRINT "NOT HERE"
40 PRINT "A:B"; ":"
50 READ A$, B$: PRINT A$; "|"; B$
60 DATA "X:Y", Z
70 ' A WHOLE-LINE COMMENT
80 PRINT "END"
