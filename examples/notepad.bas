' A pop-up notepad: each line typed is appended, with the date and time, to
' NOTES.TXT in the current directory, and the last notes are shown.
'
'   qvc examples/notepad.bas && qvrt notepad
'
' Enter on an empty line or Esc pops the notepad down; the hot key (keypad 5)
' brings it back.
CONST File$ = "NOTES.TXT", Shown = 6
WINDOW OPEN 10, 4, 60, 14, "", " Notepad ", " " + File$ + " "
DIM recent$(Shown)
count = 0

Show:
  CLS
  PRINT "Type a note and Enter; Esc or an empty line pops down."
  PRINT
  first = count - Shown + 1
  IF first < 1 THEN first = 1
  FOR i = first TO count
    PRINT "  "; recent$((i - 1) MOD Shown)
  NEXT
  PRINT
  PRINT "> ";
  INPUT note$ FIELD 200, 56, 0, 0, 1
  IF LASTKEY$(0) = CHR$(27) OR TRIM$(note$) = "" THEN POPDOWN: GOTO Show

  h = OPEN(File$, 1)
  IF h < 0 THEN PRINT "Cannot open "; File$; ", DOS error"; DOSERR: POPDOWN: GOTO Show
  PUT DATE$ + " " + LEFT$(TIME$, 5) + "  " + note$ + CHR$(13) + CHR$(10), h, -1
  CLOSE h
  recent$(count MOD Shown) = note$
  count = count + 1
  GOTO Show
