' The report names the line number; RETURN without GOSUB cannot be trapped.
10 WINDOW OPEN PLAIN 0, 0, 80, 25
20 ON ERROR GOTO 100
30 a = 1
40 RETURN
100 PRINT "trapped"
110 RESUME 30
' expect: RETURN without GOSUB at 40
' expect-exit: 1
