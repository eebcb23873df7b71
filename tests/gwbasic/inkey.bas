10 REM INPUT$(n) waits for n keys without echo; INKEY$ takes a key that is there
20 A$ = INPUT$(3)
30 PRINT "["; A$; "]"
40 K$ = INKEY$: IF K$ = "" THEN 40
50 PRINT ASC(K$)
60 LINE INPUT L$
70 PRINT L$
