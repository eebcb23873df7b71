' A loop that polls INKEY$ gets the script's keys: while events remain, each
' poll that finds no key is an idle moment; once the script is used up a poll
' just finds none, and the last loop runs to its count.
WINDOW OPEN PLAIN 0, 0, 80, 25
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT "got "; k$
DO: k$ = INKEY$: LOOP WHILE k$ = ""
PRINT "then "; k$
n = 0
DO: n = n + 1: LOOP WHILE INKEY$ = "" AND n < 100
PRINT "polls after the script "; n
' keys: a{Wait:3}b
' expect: got a
' expect: then b
' expect: polls after the script  100
