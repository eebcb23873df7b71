' A loop that polls INKEY$ takes the input's keys, one a poll (the line's end is Enter); once the input
' is used up a poll just finds none, and the last loop runs to its count.
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT "got "; k$
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT "then "; k$
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT "and the line's end"; ASC(k$)
n = 0
DO: n = n + 1: LOOP WHILE INKEY$ = "" AND n < 100
PRINT "polls after the input "; n
' stdin: ab
' stdout: got a
' stdout: then b
' stdout: and the line's end 13 
' stdout: polls after the input  100 
' expect-exit: 0
