' INPUT$(n) waits for n keys and shows none of them; INKEY$ takes a key that
' is there; the rest of the line is LINE INPUT's.
10 A$ = INPUT$(3)
20 PRINT "[" + A$ + "]"
30 K$ = INKEY$: IF K$ = "" THEN 30
40 PRINT "(" + K$ + ")"
50 LINE INPUT L$
60 PRINT L$ + "."
' stdin: abcQrest of line
' stdout: [abc]
' stdout: (Q)
' stdout: rest of line
' stdout: rest of line.
