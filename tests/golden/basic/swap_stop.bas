' SWAP of texts, of elements and of numbers; line numbers up to 65529; STOP
' ends the run with "Break in" its line, on a line of its own.
10 A$ = "LEFT": B$ = "RIGHT": SWAP A$, B$: PRINT A$; " "; B$
20 DIM C$(3): C$(1) = "one": C$(3) = "three": SWAP C$(1), C$(3): PRINT C$(1); C$(3)
30 X = 1: Y = 2: SWAP X, Y: IF X = 2 AND Y = 1 THEN PRINT "SWAPPED"
40 GOTO 65000
50 PRINT "NOT HERE"
65000 PRINT "AT THE END";
65010 STOP
' stdout: RIGHT LEFT
' stdout: threeone
' stdout: SWAPPED
' stdout: AT THE END
' stdout: Break in 65010
