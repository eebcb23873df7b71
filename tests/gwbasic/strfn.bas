10 REM STRING$, SPACE$, LEN, ASC, CHR$ and concatenation
20 PRINT STRING$(5, "*"); "|"; STRING$(3, 65); "|"; STRING$(2, "XYZ"); "|"; STRING$(0, "A")
30 PRINT "["; SPACE$(4); "]"; LEN(SPACE$(10)); LEN("")
40 PRINT ASC("A"); ASC("abc"); CHR$(72); CHR$(105); CHR$(33)
50 A$ = "CON" + "CAT" + CHR$(69): PRINT A$; LEN(A$)
60 B$ = "": FOR I = 1 TO 5: B$ = B$ + CHR$(48 + I): NEXT I: PRINT B$
70 PRINT "A" + "B"; "C" "D"
