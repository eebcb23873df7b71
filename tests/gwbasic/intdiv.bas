10 REM Integer division \ and MOD: operands rounded to integers first
20 PRINT 7 \ 2; -7 \ 2; 7 \ -2; 7.6 \ 2; 10 \ 3.5
30 PRINT 7 MOD 3; -7 MOD 3; 7 MOD -3; 7.6 MOD 3; 10.4 MOD 2.6
40 PRINT 100 \ 7 * 7; 2 + 7 MOD 3 * 2
50 PRINT 32000 \ 7; 12 MOD 4
