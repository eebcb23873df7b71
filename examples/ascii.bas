' A pop-up character table: the 224 characters from 32 to 255 with their
' codes, one page of 112 at a time.
'
'   qvc examples/ascii.bas && qvrt ascii
'
' PgDn and PgUp turn the page, Esc pops the table down.
WINDOW OPEN 6, 2, 68, 20, "", " Character table ", " PgUp PgDn  Esc "
page = 0

Show:
  CLS
  first = 32 + page * 112
  PRINT "   ";: FOR c = 0 TO 7: PRINT "   +"; HEX$(c); " ";: NEXT: PRINT
  FOR row = 0 TO 13
    code = first + row * 8
    PRINT FMT(code, "R3"); " ";
    FOR c = 0 TO 7
      PRINT "  "; CHR$(code + c); " "; FMT(HEX$(code + c), "R2");
    NEXT
    PRINT
  NEXT
  PRINT
  PRINT "Characters "; first; " to "; first + 111;
  k$ = WAITKEY$
  SELECT CASE k$
    CASE CHR$(27): POPDOWN
    CASE CHR$(0) + CHR$(&H51): page = 1
    CASE CHR$(0) + CHR$(&H49): page = 0
  END SELECT
  GOTO Show
