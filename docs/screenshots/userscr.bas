' The user screen under the windows, written and read cell by cell.
SCREEN WRITE " Quorvale ", STRING$(10, &H4E), 60, 0
SCREEN READ c$, a$, 0, 0, 21
WINDOW SHOW 1, 1
WINDOW OPEN 8, 12, 60, 5, "", " SCREEN WRITE and SCREEN READ ", ""
PRINT CHR$(3); CHR$(&H1F);: CLS
PRINT "SCREEN WRITE "; CHR$(34); " Quorvale "; CHR$(34); ", STRING$(10, &H4E), 60, 0"
PRINT "SCREEN READ c$, a$, 0, 0, 21 read:"
PRINT CHR$(3); CHR$(&H1E); c$
k$ = WAITKEY$
