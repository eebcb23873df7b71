10 REM ^: precedence over unary minus, negative and fractional exponents
20 PRINT 2 ^ 10; -2 ^ 2; (-2) ^ 2; (-2) ^ 3
30 PRINT 2 ^ -1; 4 ^ .5; 2 ^ 3 ^ 2; 10 ^ 6; 10 ^ 7
40 PRINT 1.5 ^ 2; 0 ^ 0; 2 ^ 0
50 A% = 3: PRINT A% ^ 2; 2 * 3 ^ 2
