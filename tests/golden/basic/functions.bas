' The classic functions, and a few of the dialect's own.
WINDOW OPEN PLAIN 0, 0, 80, 25
' edition: full
s$ = "  Hello World  "
t$ = TRIM$(s$)
PRINT LEN(s$); " "; LEN(t$); " ["; LTRIM$(s$); "] ["; RTRIM$(s$); "]"
PRINT LEFT$(t$, 5); "|"; RIGHT$(t$, 5); "|"; MID$(t$, 7); "|"; MID$(t$, 2, 3); "|"; RIGHT$(t$, 0); "|"
PRINT UCASE$(t$); " "; LCASE$(t$); " "; UCASE$(LCASE$("MiXeD") + "x")
PRINT INSTR(t$, "o"); INSTR(6, t$, "o"); INSTR(t$, "z"); " "; ASC("a"); " "; CHR$(97); STRING$(3, "ab"); STRING$(2, 42)
PRINT "["; SPACE$(3); "] "; STR$(12); STR$(-1.5); " "; VAL("42") + 1; " "; VAL("x"); " "; HEX$(255); " "; BIN$(5)
PRINT ABS(-3); INT(-2.5); FIX(-2.5); " "; SQR(16); " "; INT(SIN(0) + COS(0)); " "; ROUND(2.345, 2); " "; MAX(3, 9); MIN(3, 9)
PRINT INT(ATN(1) * 4 * 1000); " "; INT(LOG(EXP(2)) + 0.5); " "; TAN(0); " "; FRAC(2.25); " "; IIF(1 > 0, "yes", "no")
r = RND: r = FASTRND: PRINT r >= 0 AND r < 1; LEN(TIME$); LEN(DATE$); " "; INKEY$; "|"; FMT(1234.5, "N2,")
f$ = FIELD$("ab,,cd", ",", 3): PRINT f$; AUX1; AUX2; " "; TALLY("aaaa", "aa"); " "; SQUEEZE$("  a   b  "); QUOTE$("q")
l$ = STRING$(300, "x") + "yz"
PRINT LEN(MID$(l$, 2)); LEN(RIGHT$(l$, 290)); " "; MID$(l$, 302); MID$(l$, 303); "|"; RIGHT$(l$, 1); LEFT$("abc", 3); INSTR(l$, "z")
' expect:  15   11  [Hello World  ] [  Hello World]
' expect: Hello|World|World|ell||
' expect: HELLO WORLD hello world MIXEDX
' expect:  5  8  0   97  aaaa**
' expect: [   ]  12-1.5  43   0  FF 101
' expect:  3 -3 -2   4   1   2.35   9  3
' expect:  3141   2   0   .25  yes
' expect: -1  11  8  |1,234.50
' expect: cd 5  6   2  a b"q"
' expect:  301  290  z|zabc 302
