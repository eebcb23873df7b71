10 REM STR$ keeps the sign column; VAL reads as far as a number goes
20 PRINT "["; STR$(5); "]["; STR$(-5); "]["; STR$(.25); "]["; STR$(1E7); "]"
30 PRINT VAL("  12abc"); VAL("&H1F"); VAL("&17"); VAL("1E3"); VAL("-.5x")
40 PRINT VAL(""); VAL("abc"); VAL(" 1 2 3"); VAL("+4"); VAL("&H 1F"); VAL("&HFFFF")
50 PRINT LEN(STR$(123)); LEN(STR$(-123))
