10 REM PRINT USING with string fields and literal characters
20 A$ = "WORLD": B$ = "PROGRAM"
30 PRINT USING "!"; A$
40 PRINT USING "\  \"; B$
50 PRINT USING "&!"; A$; B$
60 PRINT USING "[\ \]"; "ABCDE"; "XY"
70 PRINT USING "_#_!##"; 5
80 PRINT USING "HELLO &, BYE"; A$
90 PRINT USING "!";"A";"B";"C"
