' Block errors: each is reported where it stands, and the rest of the file
' is still read.
FOR i = 1 TO 3
  FOR j = 1 TO 3
  NEXT i
NEXT j
WHILE x < 3
  IF x THEN
WEND
LOOP
EXIT FOR
CASE 1
FOR k = 1 TO 2
' diagnostic: 5:8: error: NEXT i does not match FOR j
' diagnostic: 6:6: error: NEXT j does not match FOR i
' diagnostic: 7:7: warning: x is read before anything is assigned to it: it reads 0
' diagnostic: 9:1: error: IF without END IF before WEND
' diagnostic: 8:3: note: opened here
' diagnostic: 10:1: error: LOOP without DO
' diagnostic: 11:6: error: EXIT FOR outside a FOR loop
' diagnostic: 12:1: error: CASE without SELECT CASE
' diagnostic: 13:1: error: FOR without NEXT
