' An untrapped error reports the BASIC line: its number where it has one,
' otherwise its line in the file (here line 7).
WINDOW OPEN PLAIN 0, 0, 80, 25
PRINT "start"
LOCATION 3
x = 1
y = x / 0
PRINT "never"
' expect: start
' expect: Division by zero at 7 (3)
' expect-exit: 1
