' Arrays (DIM, an array used without DIM has the bounds 0 to 10, ERASE, CLEAR
' keeping the bounds), constants, names without regard to case, A and A$ and
' A() as three variables, compound assignment.
WINDOW OPEN PLAIN 0, 0, 80, 25
CONST Size = 4, Title$ = "squares", Neg = -2
DIM sq(Size)
FOR i = 0 TO SIZE: Sq(I) = i * i: NEXT
PRINT title$; ":"; : FOR i = 0 TO size: PRINT " "; sq(i);: NEXT: PRINT
auto$(10) = "ten": PRINT auto$(10); " "; LEN(auto$(3))
a = 1: a$ = "one": a(2) = 3
PRINT a; a$; a(2); Neg
total = 10: total += 5: total -= 1: total *= 2: total /= 4: total ^= 2: PRINT total
w$ = "ab": w$ &= "cd": MID$(w$, 2, 2) = "XY": PRINT w$;
MID$(w$, 1) = "__": PRINT " "; w$
CLEAR: PRINT "["; sq(4); "]"; LEN(a$)
ON ERROR GOTO bad
sq(5) = 1
PRINT "not here"
bad: PRINT "error"; ERR: RESUME gone
gone: ERASE sq: sq(10) = 1: PRINT "re-dimensioned"
' expect: squares:  0   1   4   9   16
' expect: ten  0
' expect:  1 one 3 -2
' expect:  49
' expect: aXYd __Yd
' expect: [ ] 0
' expect: error 8
' expect: re-dimensioned
