10 REM CHR$ and ASC round trip; quotes made with CHR$(34)
20 Q$ = CHR$(34)
30 PRINT Q$; "QUOTED"; Q$
40 FOR I = 65 TO 70: PRINT CHR$(I);: NEXT I: PRINT
50 S$ = "": FOR I = 1 TO 5: S$ = CHR$(ASC("a") + I - 1) + S$: NEXT I: PRINT S$
60 PRINT ASC(CHR$(200)); LEN(CHR$(0))
