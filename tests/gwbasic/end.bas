10 REM END in the middle of a program ends it quietly
20 FOR I = 1 TO 10
30 IF I = 3 THEN END
40 PRINT I
50 NEXT I
60 PRINT "NOT HERE"
