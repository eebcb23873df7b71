10 REM A line of exactly 80 characters, and one longer than the screen
20 PRINT STRING$(80, "x")
30 PRINT "after 80"
40 PRINT STRING$(85, "y")
50 PRINT STRING$(79, "z"); "1"; "2"
60 PRINT "end"
