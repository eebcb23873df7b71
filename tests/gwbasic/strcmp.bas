10 REM Strings compared character by character in code order
20 DATA APPLE, BANANA, APP, apple, "", ZEBRA
30 FOR I = 1 TO 6: READ W$(I): NEXT I
40 FOR I = 1 TO 5: FOR J = I + 1 TO 6
50 IF W$(J) < W$(I) THEN T$ = W$(I): W$(I) = W$(J): W$(J) = T$
60 NEXT J, I
70 FOR I = 1 TO 6: PRINT "["; W$(I); "]";: NEXT I: PRINT
80 PRINT "ABC" = "ABC "; "ABC" < "ABC "; "B" >= "B"
