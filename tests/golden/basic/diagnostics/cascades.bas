' One error per mistake: a block whose first line is wrong is still open, so
' its correct closing line reports nothing; a closer of the wrong kind names
' the block that is open.
FOR i = 1 TOO 10
NEXT i
IF 1 = 1
  PRINT 1
END IF
WHILE 1 <
WEND
DO UNTIL
LOOP
x = 0
WHILE x < 3
  x = x + 1
NEXT
WEND
FOR j = 1 TO 3
' diagnostic: 4:11: error: expected TO, found TOO
' diagnostic: 6:9: error: expected THEN, found the end of the line
' diagnostic: 9:10: error: expected an expression, found the end of the line
' diagnostic: 11:9: error: expected an expression, found the end of the line
' diagnostic: 16:1: error: NEXT without FOR
' diagnostic: 14:1: note: the open block is WHILE
' diagnostic: 18:1: error: FOR without NEXT
