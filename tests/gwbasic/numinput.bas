10 REM Numbers typed at INPUT in their written forms
20 FOR I = 1 TO 6
30 INPUT N
40 PRINT N
50 NEXT I
60 INPUT I%
70 PRINT I%
