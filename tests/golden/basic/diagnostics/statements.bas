' Statement errors: undefined labels, bad syntax, wrong argument counts, a
' variable read before it is assigned.
GOTO Missing
GOSUB 100
PRINT 1 +
PRINT TAB(3 "b"
x = LEFT$("abc")
y = (1 + 2
WINDOW OPEN 1, 2, 3
DIM a(3 TO 1)
n = count + 1
CONST k = 1: k = 2
foo bar
10 PRINT 1
10 PRINT 2
RESUME NEXT 10
010 GOTO 10
GOTO 99999
PRINT "unterminated
' diagnostic: 3:6: error: undefined label Missing
' diagnostic: 4:7: error: undefined line number 100; did you mean 10?
' diagnostic: 5:10: error: expected an expression, found the end of the line
' diagnostic: 6:13: error: expected ')', found "b"
' diagnostic: 7:5: error: LEFT$ takes 2 arguments, found 1
' diagnostic: 8:11: error: expected ')', found the end of the line
' diagnostic: 9:1: error: WINDOW OPEN takes 4 or 7 arguments, found 3
' diagnostic: 10:5: error: an array's upper bound 1 is below its lower bound 3
' diagnostic: 11:5: warning: count is read before anything is assigned to it: it reads 0
' diagnostic: 12:14: error: k is a constant
' diagnostic: 13:1: error: unknown statement foo; did you mean FOR?
' diagnostic: 15:1: error: line number 10 is used twice
' diagnostic: 16:13: error: expected the end of the statement, found 10
' diagnostic: 17:1: error: line number 010 is used twice
' diagnostic: 18:6: error: a line number is 0 to 65529, not 99999
' diagnostic: 19:7: error: string literal has no closing quote
