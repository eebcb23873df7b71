' A pop-up desk calculator with a clock and an alarm.
'
'   qvc examples/desk.bas && qvrt desk
'
' The calculator keeps a running total. Type a number and Enter to add it,
' or an operator and a number (+5, -2, *3, /4). Other keys:
'   F2    types the total into the program below (your shell) and pops up again
'   Esc   pops the calculator down (the hot key, keypad 5, brings it back)
'   Del   clears the total
'   a N   rings an alarm after N minutes of popped-down time (ON TIMER)
' The bottom border shows the time of the last pop-up or calculation.
CONST Title$ = " Desk calculator "
total = 0
' column, row, width, height, border set ("" keeps the double line), titles
WINDOW OPEN 14, 5, 52, 11, "", Title$, ""
ON ERROR GOTO BadEntry
PRINT "Number, or +5 -2 *3 /4; F2 types the total,"
PRINT "Esc pops down, Del clears, a N sets an alarm."

Main:
  GOSUB ShowClock
  PRINT
  PRINT "Total "; FMT(FMT(total, "N2,"), "R16"); "  > ";
  ' The first key is read apart: the line editor keeps Del for itself, and
  ' here Del clears the total. Any other character starts the entry.
  k$ = WAITKEY$
  IF k$ = CHR$(0) + CHR$(&H53) THEN total = 0: GOTO Main
  entry$ = "": at = 0
  IF LEN(k$) = 1 AND k$ >= " " THEN entry$ = k$: at = 2
  IF k$ <> CHR$(13) THEN GOSUB EditEntry ELSE PRINT
  IF k$ = CHR$(27) THEN POPDOWN: GOTO Main
  IF k$ = CHR$(0) + CHR$(&H3C) THEN POPDOWN FMT(total, "N2"): GOTO Main
  IF LTRIM$(entry$) = "" THEN GOTO Main

  op$ = LEFT$(entry$, 1)
  n = TRIM$(MID$(entry$, 2))
  SELECT CASE op$
    CASE "+": total += n
    CASE "-": total -= n
    CASE "*": total *= n
    CASE "/": total /= n
    CASE "a": GOTO Alarm
    CASE ELSE: total += TRIM$(entry$)
  END SELECT
  GOTO Main

' The rest of the entry, up to 20 characters in a field of 20, the first one
' kept; any key that is not for editing ends it too, so that F2 and Esc reach
' the program.
EditEntry:
  IF k$ = CHR$(27) OR LEN(k$) = 2 THEN RETURN
  INPUT; entry$ FIELD 20, 20, 1, at, 1
  k$ = LASTKEY$(0)
  RETURN

' a N: N minutes of popped-down time are N * 1092 clock ticks.
Alarm:
  ON TIMER n * 1092 GOSUB Ring
  PRINT "  alarm set";
  GOTO Main

Ring:
  TIMER OFF
  PRINT
  PRINT "*** Alarm! It is "; FMT(TIME, "T$"); " ***"; CHR$(7);
  RETURN

' The time in the bottom border: border set, top title, bottom title.
ShowClock:
  BORDER "", Title$, " " + FMT(TIME, "T$") + " "
  RETURN

' A bad number or a division by zero: say so and take the next entry. The
' small kernel has no number or time formats (error 34): retrying would fail
' again at once, so the calculator stops and says why.
BadEntry:
  IF ERR = 34 THEN RESUME NeedsFullKernel
  PRINT "  ?";
  RESUME Main

NeedsFullKernel:
  PRINT
  PRINT "The desk calculator needs the full kernel, qvrt."
  END
