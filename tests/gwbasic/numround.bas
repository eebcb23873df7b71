10 REM Singles rounded to 7 digits when printed
20 A! = 1234567.5: B! = 9999999.5: C! = .99999995#: D! = 12345.675
30 PRINT A!; B!; C!; D!
40 E! = 2 / 3: PRINT E!; E! * 3; 1 - E!
50 PRINT 1E7 - 1; 1E7 + 1; 16777216; 16777217!
