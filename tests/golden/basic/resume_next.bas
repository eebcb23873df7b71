' RESUME NEXT goes on after the statement that failed: on its line, in the
' statements after THEN, in a loop's body; the handler's own statements do
' not count as the one that failed.
10 ON ERROR GOTO 1000
20 PRINT "START"
30 X = 1 / 0: PRINT "AFTER DIVISION"
40 IF 1 THEN Y = 1 / 0: PRINT "IN THE THEN"
50 FOR I = 1 TO 2: Z = 1 / 0: PRINT "LOOP"; : NEXT
60 PRINT
70 PRINT "END"
80 END
1000 IF ERL = 30 THEN PRINT "ERROR AT 30" ELSE IF ERL = 40 THEN PRINT "ERROR AT 40" ELSE PRINT "ERROR";
1010 RESUME NEXT
' stdout: START
' stdout: ERROR AT 30
' stdout: AFTER DIVISION
' stdout: ERROR AT 40
' stdout: IN THE THEN
' stdout: ERRORLOOPERRORLOOP
' stdout: END
