' PRINT's layout in the console: zones of 14 columns (from the last zone a
' new line), items written without separators, TAB (behind the cursor: on
' the next line; past the width: taken round it), SPC, TAB not an array.
10 PRINT "A", "BB"; "C", "D"
20 PRINT STRING$(55, "x"), "Y"
30 PRINT STRING$(56, "x"), "Z"
40 B$ = "bee": PRINT "A"B$"C"
50 PRINT TAB(5); "X"; TAB(10); "Y"; TAB(3); "W"
60 PRINT TAB(81); "T"; SPC(2); "S"; SPC(82); "R"
70 ? "Q",
80 PRINT "ONE"
' stdout: A             BBC           D
' stdout: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx Y
' stdout: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
' stdout: Z
' stdout: AbeeC
' stdout:     X    Y
' stdout:   W
' stdout: T  S  R
' stdout: Q             ONE
