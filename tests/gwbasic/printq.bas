10 REM ? is PRINT; an empty PRINT ends the line
20 ? "QUESTION"
30 ? 1; 2
40 PRINT
50 ? "ONE";: ? "TWO"
60 PRINT "X";: PRINT
70 PRINT "Y"
