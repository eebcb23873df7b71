' Windows arranged: moved, resized, hidden and brought to the front.
WINDOW SHOW 1, 1
WINDOW OPEN 2, 2, 30, 5, "", " 2 ", ""
PRINT CHR$(3); CHR$(&H2F);: CLS
PRINT "WINDOW MOVE 2, 46, 17"
WINDOW OPEN 6, 11, 30, 5, "", " 3 ", ""
PRINT CHR$(3); CHR$(&H4F);: CLS
PRINT "WINDOW SELECT 3: in front"
PRINT "WINDOW SHOW 1, 5 hid window 5"
WINDOW OPEN 26, 7, 34, 5, "", " 4 ", ""
WINDOW SIZE 28, 6, 40, 4
PRINT CHR$(3); CHR$(&H1F);: CLS
PRINT "WINDOW SIZE 28, 6, 40, 4"
PRINT "(a new size, cleared)"
WINDOW OPEN 50, 3, 26, 5, "", " 5 ", ""
PRINT "hidden"
WINDOW SHOW 1, 5
WINDOW MOVE 2, 46, 17
WINDOW SELECT 3
k$ = WAITKEY$
