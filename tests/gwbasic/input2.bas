10 REM INPUT: a prompt with ; shows "? ", with , no "?"; several variables on a line
20 INPUT "NAME AND AGE"; N$, A
30 PRINT N$; " IS"; A
40 INPUT "NO QUESTION MARK: ", B
50 PRINT B * 2
60 INPUT X, Y, Z
70 PRINT X + Y + Z
80 INPUT "QUOTED"; Q$, R$
90 PRINT "["; Q$; "]["; R$; "]"
100 INPUT S$
110 PRINT "["; S$; "]"
