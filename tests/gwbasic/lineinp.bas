10 REM LINE INPUT takes the whole line: commas, quotes and blanks kept
20 LINE INPUT "TEXT: "; A$
30 PRINT "["; A$; "]"
40 LINE INPUT B$
50 PRINT "["; B$; "]"; LEN(B$)
60 LINE INPUT "EMPTY? "; C$
70 PRINT "["; C$; "]"
