10 REM INPUT asks again after a wrong count or a non-number: ?Redo from start
20 INPUT "TWO NUMBERS"; A, B
30 PRINT A; B
40 INPUT "ONE NUMBER"; C
50 PRINT C
60 INPUT "NUMBER AND WORD"; D, W$
70 PRINT D; W$
