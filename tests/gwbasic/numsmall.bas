10 REM Small singles: where the E-format begins, and the exponent's sign and digits
20 PRINT .1; .01; .001; .0001; .00001; .000001; .0000001
30 PRINT .0001234; .00001234; 1.234E-07; -5E-10; 1E-38
40 X = 1: FOR I = 1 TO 4: X = X / 10: PRINT X: NEXT I
50 PRINT 123456; 1234567; 1E6 * 10; 2E7 / 2
