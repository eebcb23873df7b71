' INSTR from a start position (an empty text found at the start), SGN, CINT rounding halves away from zero,
' CSNG and CDBL, LOCATE with POS and CSRLIN counting from 1, WIDTH, COLOR,
' KEY OFF and BEEP accepted, and TRON's trace of each line's number.
10 A$ = "ABCABCABC": S = 4
20 PRINT INSTR(A$, "BC"); INSTR(S, A$, "BC"); INSTR(S + 5, A$, "BC"); INSTR(1, "HELLO", "LO")
25 PRINT INSTR(S, A$, ""); INSTR(A$, ""); INSTR("", "")
30 PRINT SGN(-2); SGN(0); SGN(7); " "; CINT(2.5); CINT(-2.5); CINT(2.4); " "; CSNG(2.5); CDBL(0.25)
40 WIDTH 80: COLOR 14, 1: KEY OFF: BEEP
45 LOCATE 5, 10: P = POS(0): R = CSRLIN: PRINT "at"; R; P; POS(0)
50 TRON
60 GOSUB 100
70 TROFF
80 PRINT "off": END
100 PRINT "sub": RETURN
' stdout:  2  5  0  4 
' stdout:  4  1  0 
' stdout: -1  0  1   3 -3  2   2.5  .25 
' stdout: at 5  10  19 
' stdout: [60][100]sub
' stdout: [70]off
