' INPUT in the console: a prompt with ';' adds "? ", with ',' nothing, none
' "? "; a line of several fields, quoted ones holding commas, blanks around
' unquoted ones dropped; too few or too many fields, or a field for a number
' that is not one: "?Redo from start" and the question again; LINE INPUT takes the line as it is.
10 INPUT "TWO"; A, B$
20 IF A = 12 THEN PRINT "[" + B$ + "]"
30 INPUT "NO MARK", C$, D$
40 PRINT "[" + C$ + "][" + D$ + "]"
50 INPUT E, F
60 IF E + F = 7 THEN PRINT "SEVEN"
70 LINE INPUT "LINE? "; G$
80 PRINT "[" + G$ + "]"
' stdin: x, y
' stdin: 12  ,  two words
' stdin: "a, b" , c
' stdin: 1
' stdin: 1,2,3
' stdin: 3,4
' stdin: "no", "question"
' stdout: TWO? x, y
' stdout: ?Redo from start
' stdout: TWO? 12  ,  two words
' stdout: [two words]
' stdout: NO MARK"a, b" , c
' stdout: [a, b][c]
' stdout: ? 1
' stdout: ?Redo from start
' stdout: ? 1,2,3
' stdout: ?Redo from start
' stdout: ? 3,4
' stdout: SEVEN
' stdout: LINE? "no", "question"
' stdout: ["no", "question"]
