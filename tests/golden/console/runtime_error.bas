' An untrapped run-time error: the kernel's report in the output, status 1.
PRINT "start"
LOCATION 3
x = 1
y = x / 0
PRINT "never"
' stdout: start
' stdout:
' stdout: Division by zero at 5 (3)
' expect-exit: 1
