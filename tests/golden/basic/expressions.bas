' Expressions: precedence, integers and reals, texts joined by & and by +
' when a side is known to be a text, comparisons and the logical operators.
WINDOW OPEN PLAIN 0, 0, 80, 25
PRINT 1 + 2 * 3; " "; (1 + 2) * 3; " "; -2 ^ 2; " "; 2 ^ 3 ^ 2; " "; 7 MOD 3; " "; -7 MOD 3
PRINT 10 / 4; " "; 1E3; " "; 2.5 * 2; " "; 32767 + 1; " "; &H1F; " "; .5 + 1
a$ = "4": b = 2
PRINT a$ + b; " "; b + a$; " "; a$ * b; " "; a$ & b; " "; "1" + "2"; " "; 1 & 2
PRINT 1 < 2; 2 < 1; NOT 0; NOT 5; 1 AND 0; 1 OR 0; "abc" < "abd"; 3 >= 3; 3 <> 3; 2 = 2.0
PRINT 1 + 1 = 2 AND NOT 1 > 2 OR 0
PRINT "x" + CHR$(65) + CHR$(66); ASC("A"); " "; "pi " & 3.25
' expect:  7   9  -4   64   1  -1
' expect:  2.5   1000   5   32768   31   1.5
' expect: 42 24  8  42 12 12
' expect: -1  0 -1 -6  0  1 -1 -1  0 -1
' expect: -1
' expect: xAB 65  pi 3.25
