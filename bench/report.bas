' A report of 400 000 lines into the scrolling window, each line seven items
' of text and numbers, then a line of totals.
' expect: 400000 rows, 19199103 units
' iterations: 400000
total = 0
FOR i = 1 TO 400000
  q = i MOD 97
  total = total + q
  PRINT "row "; i; ": "; q; " units, "; total; " so far"
NEXT i
PRINT 400000; " rows, "; total; " units"
