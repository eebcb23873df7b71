' What a console run prints: lines as a terminal shows them. The PRINT
' comma's tab stops as blanks; a full 80-column line followed by a line break
' leaves an empty row as on the screen, a longer one stays one line; cursor
' moves and CLS leave no trace; INPUT echoes what was typed; an open last
' line ends with the run; a line of input left over is no error.
PRINT "a", "b"; "c",
PRINT "d"
PRINT "AB";
PRINT CURSOR$(5, 10); "C"
CLS
x$ = ""
FOR i = 1 TO 85: x$ = x$ + "x": NEXT
PRINT x$
PRINT LEFT$(x$, 80)
PRINT "z"
INPUT "Name"; n$
INPUT; "Age? ", age
PRINT " next year"; age + 1
LINE INPUT l$
PRINT "[" + l$ + "] ";
' stdin: Ada
' stdin: 41
' stdin: a, b; {c} ├
' stdin: left over
' stdout: a             bc            d
' stdout: ABC
' stdout: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
' stdout: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
' stdout:
' stdout: z
' stdout: Name? Ada
' stdout: Age? 41 next year 42 
' stdout: a, b; {c} ├
' stdout: [a, b; {c} ├] 
