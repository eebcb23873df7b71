10 REM Operator precedence: ^, unary -, * /, \, MOD, + -, relations, NOT, AND, OR
20 PRINT 2 + 3 * 4; (2 + 3) * 4; 10 - 4 - 3; 64 / 4 / 2
30 PRINT -3 ^ 2; 2 * -3; 10 \ 3 * 2; 10 MOD 4 + 1
40 PRINT NOT 1 = 2; NOT 0 AND 5; 1 OR 2 AND 4
50 PRINT 5 + 2 > 6; 1 + (2 < 3)
60 PRINT 8 / 2 ^ 2; 7 \ 2 MOD 2
