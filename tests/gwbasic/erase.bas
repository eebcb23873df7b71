10 REM ERASE lets an array be dimensioned again; string arrays start empty
20 DIM A(5), S$(3)
30 A(5) = 9: S$(2) = "TWO"
40 PRINT A(5); "["; S$(1); "]"; S$(2)
50 ERASE A
60 DIM A(20)
70 A(20) = 1: PRINT A(5); A(20)
80 ON ERROR GOTO 200
90 DIM S$(4)
100 END
200 PRINT "ERROR"; ERR; "IN"; ERL
210 RESUME NEXT
