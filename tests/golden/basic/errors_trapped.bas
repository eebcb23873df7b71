' Trapped errors: ON ERROR GOTO, ERR and ERL naming the BASIC line, RESUME
' to run the failing statement again, RESUME label, ON ERROR GOTO 0.
10 WINDOW OPEN PLAIN 0, 0, 80, 25
20 ON ERROR GOTO handler
30 d = 0
40 PRINT "ratio "; 10 / d
50 PRINT "after"
60 x = "text" * 2
70 PRINT "not here"
80 ON ERROR GOTO 0
90 PRINT "done "; ERR; " "; ERL
100 END
handler:
  PRINT "error "; ERR; " at "; ERL
  IF ERL = 40 THEN d = 5: RESUME
  RESUME 80
' A PRINT resumes at the item that failed: its earlier items stay printed.
' expect: ratio error  9  at  40
' expect:  2
' expect: after
' expect: error  7  at  60
' expect: done  7   60
