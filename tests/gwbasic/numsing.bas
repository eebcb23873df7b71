10 REM Singles across magnitudes: 7 significant digits, E+ from 1E+07 on, no leading zero
20 PRINT 1/3, 2/3, 1/7
30 PRINT 1E6; 999999; 9999999; 1E7; 12345678; 123456.7
40 PRINT .1; .01; .001; 1E-5; 1.5E-10; -.5; 0; -0
50 PRINT 100 - 99.01; 3.14159; 1.5E+20; -2.5E-20
60 PRINT 1E38; 1/3 * 3; 2.5; 10/4
70 X = 1.23456789: PRINT X; -X
