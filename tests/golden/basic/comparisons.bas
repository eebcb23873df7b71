' Each comparison at its boundary, one operator a line: 2 against 1, 2 and 3
' (2.5 against 1.5, 2.5, 3.5; "b" against "a", "b", "c"), printed: constants,
' a variable and a constant, reals, texts, a result assigned (-1 when true, 0
' when false); then as an IF's condition: integers, reals, texts.
WINDOW OPEN PLAIN 0, 0, 80, 25
a = 2: x = 2.5: t$ = "b"
PRINT "<  "; 2 < 1; 2 < 2; 2 < 3; " "; a < 1; a < 2; a < 3; " "; x < 1.5; x < 2.5; x < 3.5; " "; t$ < "a"; t$ < "b"; t$ < "c"; " ";
FOR b = 1 TO 3: r = a < b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a < b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x < y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ < u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
PRINT "<= "; 2 <= 1; 2 <= 2; 2 <= 3; " "; a <= 1; a <= 2; a <= 3; " "; x <= 1.5; x <= 2.5; x <= 3.5; " "; t$ <= "a"; t$ <= "b"; t$ <= "c"; " ";
FOR b = 1 TO 3: r = a <= b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a <= b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x <= y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ <= u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
PRINT "=  "; 2 = 1; 2 = 2; 2 = 3; " "; a = 1; a = 2; a = 3; " "; x = 1.5; x = 2.5; x = 3.5; " "; t$ = "a"; t$ = "b"; t$ = "c"; " ";
FOR b = 1 TO 3: r = a = b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a = b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x = y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ = u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
PRINT "<> "; 2 <> 1; 2 <> 2; 2 <> 3; " "; a <> 1; a <> 2; a <> 3; " "; x <> 1.5; x <> 2.5; x <> 3.5; " "; t$ <> "a"; t$ <> "b"; t$ <> "c"; " ";
FOR b = 1 TO 3: r = a <> b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a <> b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x <> y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ <> u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
PRINT ">= "; 2 >= 1; 2 >= 2; 2 >= 3; " "; a >= 1; a >= 2; a >= 3; " "; x >= 1.5; x >= 2.5; x >= 3.5; " "; t$ >= "a"; t$ >= "b"; t$ >= "c"; " ";
FOR b = 1 TO 3: r = a >= b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a >= b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x >= y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ >= u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
PRINT ">  "; 2 > 1; 2 > 2; 2 > 3; " "; a > 1; a > 2; a > 3; " "; x > 1.5; x > 2.5; x > 3.5; " "; t$ > "a"; t$ > "b"; t$ > "c"; " ";
FOR b = 1 TO 3: r = a > b: PRINT r;: NEXT: PRINT " ";
FOR b = 1 TO 3: IF a > b THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: y = b + 0.5: IF x > y THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT " ";
FOR b = 1 TO 3: u$ = CHR$(96 + b): IF t$ > u$ THEN PRINT "1"; ELSE PRINT "0";
NEXT: PRINT
' expect: <   0  0 -1   0  0 -1   0  0 -1   0  0 -1   0  0 -1  001 001 001
' expect: <=  0 -1 -1   0 -1 -1   0 -1 -1   0 -1 -1   0 -1 -1  011 011 011
' expect: =   0 -1  0   0 -1  0   0 -1  0   0 -1  0   0 -1  0  010 010 010
' expect: <> -1  0 -1  -1  0 -1  -1  0 -1  -1  0 -1  -1  0 -1  101 101 101
' expect: >= -1 -1  0  -1 -1  0  -1 -1  0  -1 -1  0  -1 -1  0  110 110 110
' expect: >  -1  0  0  -1  0  0  -1  0  0  -1  0  0  -1  0  0  100 100 100
