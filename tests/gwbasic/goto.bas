10 REM GOTO forwards and backwards, line numbers out of step, a high line number
20 GOTO 1000
30 PRINT "AT 30"
40 I = I + 1: IF I < 3 THEN 30
50 GOTO 65000
1000 PRINT "AT 1000"
1010 GOTO 30
65000 PRINT "AT 65000"
