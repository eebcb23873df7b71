' Arrays, DATA and DEF FN mistakes, each reported at its place.
DIM b(8, 8)
b(1) = 2
DEF FNQ(x) x * x
DEF FNR(x) = FNR(x - 1)
y = FNR(2)
OPTION BASE 2
RESTORE 900
DEF sq(x) = x * x
y = FNA(1, 2)
DEF FNA(x) = x
y = FNA(1, 2)
' diagnostic: 3:1: error: wrong number of subscripts: b has 2 dimensions
' diagnostic: 4:12: error: DEF FN without =: DEF FNQ(X) = expression
' diagnostic: 5:14: error: FNR calls itself, which DEF FN cannot
' diagnostic: 7:13: error: OPTION BASE is 0 or 1, not 2
' diagnostic: 8:9: error: undefined line number 900
' diagnostic: 9:5: error: DEF needs a function name that begins with FN: DEF FNA(X) = X * X
' diagnostic: 10:5: error: FNA is not defined: its DEF FN must come before it
' diagnostic: 12:5: error: FNA takes 1 argument, not 2
