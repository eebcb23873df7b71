10 REM A, A$, A% and A() are different variables; unassigned ones read 0 and ""
20 A = 1.5: A$ = "text": A% = 7: A(3) = 9
30 PRINT A; A$; A%; A(3); A#
40 PRINT Z; "["; Z$; "]"; Z%; Z(5)
50 A! = 2.5: PRINT A; A!
60 B# = 1: B = 2: PRINT B#; B
