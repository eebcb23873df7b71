' Misspelt names: the nearest statement, second word, label, line number,
' variable or function is suggested; a reserved word as a variable says what
' it is; a text where a number is needed is warned about.
PRNIT "hello"
WINDOW OPNE 1, 2, 3, 4
GOSUB ShowTotal
GOTO 110
total = 1
PRINT totl
y = SQRT(4)
MAX = 1
name = 2
FOR len = 1 TO 2: NEXT
INPUT left$
x = "abc" * 2
z = SQR("nine") + "12" * 2
SELECT value
END SELECT
LINE INPT a$
END WHILE
100 ShowTotl: RETURN
' diagnostic: 4:1: error: unknown statement PRNIT; did you mean PRINT?
' diagnostic: 5:8: error: expected OPEN, CLOSE, SELECT, SHOW, MOVE or SIZE after WINDOW, found OPNE; did you mean OPEN?
' diagnostic: 6:7: error: undefined label ShowTotal; did you mean ShowTotl?
' diagnostic: 7:6: error: undefined line number 110; did you mean 100?
' diagnostic: 9:7: warning: totl is read before anything is assigned to it: it reads 0; did you mean total?
' diagnostic: 10:5: warning: SQRT is an array without a DIM; did you mean SQR?
' diagnostic: 11:1: error: MAX is a built-in function and cannot be a variable
' diagnostic: 12:1: error: NAME is a statement and cannot be a variable
' diagnostic: 13:5: error: LEN is a built-in function and cannot be the loop's variable
' diagnostic: 14:7: error: LEFT$ is a built-in function and cannot be a variable
' diagnostic: 15:5: warning: '*' needs a number, and "abc" does not read as one: the run stops here with error 7
' diagnostic: 16:9: warning: SQR needs a number, and "nine" does not read as one: the run stops here with error 7
' diagnostic: 17:8: error: expected CASE after SELECT, found value
' diagnostic: 19:6: error: expected INPUT after LINE, found INPT; did you mean INPUT?
' diagnostic: 20:5: error: expected IF or SELECT after END, found WHILE
