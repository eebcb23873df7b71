' WINDOW OPEN in its three forms over the shell's screen.
WINDOW SHOW 1, 1 ' the kernel's own window hidden (a flag not 0 hides)
WINDOW OPEN 3, 12, 34, 4
PRINT "WINDOW OPEN 3, 12, 34, 4"
PRINT "the double line"
single$ = CHR$(&H1E) + CHR$(&HDA) + CHR$(&HBF) + CHR$(&HD9) + CHR$(&HC0) + CHR$(&HC4) + CHR$(&HB3)
WINDOW OPEN 42, 3, 34, 5, single$, " Notes ", " F1 help "
PRINT CHR$(3); CHR$(&H1F);: CLS
PRINT "WINDOW OPEN 42, 3, 34, 5,"
PRINT "  border$, top$, bottom$"
WINDOW OPEN PLAIN 24, 19, 36, 3
PRINT CHR$(3); CHR$(&H70);: CLS
PRINT "WINDOW OPEN PLAIN 24, 19, 36, 3"
k$ = WAITKEY$
