' A pop-up calendar: the month of today's date, today marked; PgUp and PgDn
' show the months before and after, Home goes back to today's month, Esc pops
' the calendar down.
'
'   qvc examples/calendar.bas && qvrt calendar
WINDOW OPEN 24, 5, 30, 12, "", " Calendar ", ""
today = DATE
Home:
  ' The date number is (year - 1900) * 10000 + month * 100 + day.
  year = INT(today / 10000) + 1900
  month = INT(today / 100) MOD 100
  day = today MOD 100

Show:
  CLS
  PRINT FMT(FIELD$("January,February,March,April,May,June,July,August,September,October,November,December", ",", month) + " " + STR$(year), "C28")
  PRINT " Mo  Tu  We  Th  Fr  Sa  Su"
  GOSUB FirstWeekday
  days = 31
  IF month = 4 OR month = 6 OR month = 9 OR month = 11 THEN days = 30
  IF month = 2 THEN days = 28 + IIF(year MOD 4 = 0 AND (year MOD 100 <> 0 OR year MOD 400 = 0), 1, 0)
  PRINT SPACE$(4 * weekday);
  FOR d = 1 TO days
    shown = today = (year - 1900) * 10000 + month * 100 + d
    IF shown THEN PRINT CONTROL$(-5);
    PRINT FMT(d, "R3");
    IF shown THEN PRINT CONTROL$(-4);
    PRINT " ";
    weekday = (weekday + 1) MOD 7
    IF weekday = 0 THEN PRINT
  NEXT
  k$ = WAITKEY$
  SELECT CASE k$
    CASE CHR$(27)
      POPDOWN
    CASE CHR$(0) + CHR$(&H51)
      month = month + 1
      IF month > 12 THEN month = 1: year = year + 1
    CASE CHR$(0) + CHR$(&H49)
      month = month - 1
      IF month < 1 THEN month = 12: year = year - 1
    CASE CHR$(0) + CHR$(&H47)
      GOTO Home
  END SELECT
  GOTO Show

' The weekday of the first of the month, Monday 0 to Sunday 6 (Zeller's rule).
FirstWeekday:
  m = month: y = year
  IF m < 3 THEN m = m + 12: y = y - 1
  h = (1 + INT(13 * (m + 1) / 5) + y + INT(y / 4) - INT(y / 100) + INT(y / 400)) MOD 7
  ' h: 0 is Saturday; turned so that Monday is 0.
  weekday = (h + 5) MOD 7
  RETURN
