' PRINT with ';' and the PRINT comma, a trailing ';' or ',' keeping the line
' open, PRINT alone; INPUT with a prompt, INPUT; keeping the line, LINE INPUT.
WINDOW OPEN PLAIN 0, 0, 80, 25
PRINT "a", "b"; "c",
PRINT "d"
PRINT
PRINT "e";
PRINT "f"
INPUT "Name"; n$
INPUT; "Age? ", age
PRINT " next year"; age + 1
LINE INPUT l$
PRINT "[" + n$ + "] [" + l$ + "]"
' keys: Ada{Enter}41{Enter}a, b; c{Enter}
' expect: a             bc            d
' expect:
' expect: ef
' expect: Name? Ada
' expect: Age? 41 next year 42
' expect: a, b; c
' expect: [Ada] [a, b; c]
