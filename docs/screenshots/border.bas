' The border style: the line set and its attribute, the titles, the border
' flag, and printing on a border line.
WINDOW SHOW 1, 1
WINDOW OPEN 6, 3, 40, 5
PRINT CHR$(3); CHR$(&H1F);: CLS
PRINT "BORDER redraws the current window's"
PRINT "border in the new style"
single$ = CHR$(&H1B) + CHR$(&HDA) + CHR$(&HBF) + CHR$(&HD9) + CHR$(&HC0) + CHR$(&HC4) + CHR$(&HB3)
BORDER single$, " BORDER set$, top$, bottom$ ", " 12:00 "
WINDOW OPEN 30, 12, 44, 5
PRINT CHR$(3); CHR$(&H1F);: CLS
PRINT "WINDOW OPEN: the same style"
PRINT "BORDER CURSOR 0, 32: on the top line"
BORDER CURSOR 0, 32
PRINT CHR$(3); CHR$(&H1E); " Page 2 ";
CURSOR BACK
WINDOW OPEN 10, 20, 40, 3
BORDER FLAG 0
PRINT CHR$(3); CHR$(&H70);: CLS
PRINT "BORDER FLAG 0: no border"
k$ = WAITKEY$
