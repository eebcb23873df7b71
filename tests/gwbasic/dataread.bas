10 REM DATA across lines: numbers, quoted and unquoted strings, read into mixed types
20 READ A, B$, C
30 PRINT A; B$; C
40 READ D$, E$, F%
50 PRINT "["; D$; "]["; E$; "]"; F%
60 FOR I = 1 TO 3: READ X: PRINT X;: NEXT I
70 PRINT
80 READ G$: PRINT G$
90 DATA 1.5, HELLO, -3
100 DATA "A, QUOTED ONE",  unquoted text  , 7.6
110 PRINT "BETWEEN"
120 DATA 1E2, .25, &H10
130 DATA "LAST"
