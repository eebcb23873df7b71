' A resident program: windows, the pop-down and the hot key, a timer event,
' a trapped key, and COMMON variables kept across CHAIN KEEP.
COMMON runs
IF ISNUM(runs) = 0 THEN runs = 0
runs = runs + 1
IF runs < 3 THEN CHAIN KEEP "PROG"
WINDOW OPEN PLAIN 0, 0, 80, 25
first = WINDOWINFO(8)
PRINT "runs"; runs
WINDOW OPEN 40, 10, 30, 5, "", " Second ", ""
PRINT "in the second window"
WINDOW SELECT first
PRINT "back in the first"
ticks = 0
ON TIMER 2 GOSUB Tick
POPDOWN
PRINT "popped up again, ticks"; ticks > 0
TIMER OFF
ON KEY "q" GOSUB Quit
KEYS ON
POPDOWN
PRINT "after the key"
END
Tick: ticks = ticks + 1: RETURN
Quit: PRINT "q was typed": RETURN
' The timer event pops the program up; then q, typed while it
' is popped down, is trapped.
' keys: {Wait:10}q
' expect: runs 3
' The first window, selected again, covers the second.
' expect: back in the first
' expect: popped up again, ticks-1
' expect: q was typed
' expect: after the key
