' Each argument of a built-in function runs once, in the order written, even
' where the function's code needs its value twice: every key read in an
' argument is one key of the script. STRING$ takes a number as a character
' code and a text's first character, also when only the run shows which.
WINDOW OPEN PLAIN 0, 0, 80, 25
PRINT VAL(WAITKEY$); VAL(WAITKEY$); "|"; WAITKEY$
PRINT RIGHT$("abcdef", VAL(WAITKEY$)); "|"; WAITKEY$
a$ = "....."
MID$(a$, 2) = WAITKEY$ + WAITKEY$
PRINT a$; "|"; WAITKEY$
PRINT STRING$(VAL(WAITKEY$), WAITKEY$); "|"; WAITKEY$
PRINT INSTR(WAITKEY$ + "bcab", "b");: PRINT RIGHT$(STR$(VAL(WAITKEY$) * 11), 1); "|"; WAITKEY$
c = 42: e$ = "xy": n$ = "42"
PRINT STRING$(3, c); STRING$(3, 42); STRING$(3, "42"); STRING$(2, n$); STRING$(2, e$); STRING$(2, IIF(c, 43, "y")); "|"; STRING$(2, IIF(0, 43, "")); "|"
PRINT STRING$(2, c + 1); STRING$(2, CHR$(c) + "-"); STRING$(3, ""); STRING$(0, "a")
' keys: 7832pqrs3vwa4z
' expect:  7  8 |3
' expect: ef|p
' expect: .qr..|s
' expect: vvv|w
' expect:  2 4|z
' expect: ******44444xx++||
' expect: ++**
