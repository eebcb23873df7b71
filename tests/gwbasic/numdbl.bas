10 REM Doubles: 16 significant digits, D+ exponent, the # suffix
20 A# = 1# / 3: PRINT A#
30 PRINT 2# / 3; 1D16; 1D15; 123456789012345#; 1D-20
40 B# = 12345678901234567#: PRINT B#
50 C# = .1#: PRINT C#; C# * 3; -C#
60 D# = 1# / 3: PRINT D# * 3; D# + 1
70 PRINT 1.5D+30; 4#; 1234567.5#
