10 REM A store outside an integer's range is Overflow (ERR 6); so is % arithmetic
20 ON ERROR GOTO 100
30 A% = 32767: PRINT A%
40 A% = 32768: PRINT "NEXT STATEMENT"
50 B% = -32769
60 C% = A% + 1
80 PRINT "DONE"; A%
90 END
100 PRINT "ERROR"; ERR; "IN"; ERL
110 RESUME NEXT
