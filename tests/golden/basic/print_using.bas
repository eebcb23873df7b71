' PRINT USING: number fields (signs before and after, ** fill, $$ and **$,
' thousands, "%" when too wide, no 0 before the point without a digit
' place, rounding), text fields (\ \, !, &), _ for a plain character, the
' picture used again while values remain, a trailing ';', exponents (^^^^).
' edition: full
10 PRINT USING "###.##"; -3.14159; 12.5
20 PRINT USING "+##.##"; 5; -5
30 PRINT USING "##.##-"; 5; -5
40 PRINT USING "**##.##"; 12.5
50 PRINT USING "$$##.##"; 12.5
60 PRINT USING "**$##.##"; 12.5
70 PRINT USING "#,###.##"; 1234567.891; 1234.5
80 PRINT USING "##.##"; 123.456
90 PRINT USING "TOTAL: ###  ###"; 7; 42
100 PRINT USING ".##"; .5
110 PRINT USING "###"; 2.5; 3.5
120 PRINT USING "[\ \]"; "ABCDE"; "XY"
130 PRINT USING "_#_!## &!"; 5; "AND"; "BE";
140 PRINT USING "!"; "Z"
150 PRINT USING "##.##^^^^"; 12345; -12345; 0; .000123
160 PRINT USING "+#.###^^^^ .##^^^^"; -0.5; 12345
' stdout:  -3.14 12.50
' stdout:  +5.00 -5.00
' stdout:  5.00  5.00-
' stdout: **12.50
' stdout:  $12.50
' stdout: **$12.50
' stdout: %1,234,567.891,234.50
' stdout: %123.46
' stdout: TOTAL:   7   42
' stdout: .50
' stdout:   3  4
' stdout: [ABC][XY ]
' stdout: #! 5 ANDBZ
' stdout:  1.23E+04-1.23E+04 0.00E+00 1.23E-04
' stdout: -5.000E-01 .12E+05
