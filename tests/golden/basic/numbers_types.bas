' Numbers as Microsoft's BASIC prints them (a blank or '-', no leading zero,
' singles to 7 digits and doubles to 16, the exponent form past them), STR$,
' names typed by suffix and DEFINT/DEFDBL, integer stores rounding, unassigned
' numbers reading 0, '\', MOD, comparisons and the 16-bit bit operators;
' VAL as far as a number goes; a store out of an integer's range is Overflow.
WINDOW OPEN PLAIN 0, 0, 80, 25
PRINT 1; -1; .5; -.25; 1234567; 9999999.6; 1E7; 1.5E-7; .0000001; 1/4096
PRINT 123.4567; 99999.99; 2^24; -1E-20; 1.7E+38; 1/3*3
PRINT 1#/3; 2D-3; 12345678901#; 1D16; -1D-17; 0#
PRINT "["; STR$(0); "]["; STR$(-7); "]["; STR$(1E+20); "]["; STR$(.1#); "]"
A = 1.5: A$ = "a": A% = 2.5: B% = -2.5: C% = 3.49: PRINT A; A$; A%; B%; C%; Z; Z%; Z#
DEFINT I: DEFDBL D: I = 7.5: D = 1# / 3: PRINT I; D; I!
PRINT 7 \ 2; -7 \ 2; 7.5 \ 2; 7 MOD 3; -7 MOD 3; 7 MOD -3; 7.5 MOD 2
PRINT 2 > 1; 1 > 2; "a" < "b"; NOT 0; NOT -1; NOT 2.6; 12 AND 10; 12 OR 10; 12 XOR 10
PRINT 12 EQV 10; 12 IMP 10; -1 AND 255; &HFFFF; &HFF00 OR 15; &O17; 1 + 2 * 3 MOD 4 \ 3
PRINT VAL(" 1 2abc"); VAL("&HFFFF"); VAL("&H1F"); VAL("&17"); VAL("-.5x"); VAL("1D2"); VAL(""); VAL("x1")
PRINT .1# + .2#; 1# / 8; -2# / 3 * 3; 1D15 + .5
ON ERROR GOTO Big
A% = 32767.4: A% = 32768: PRINT "not here"
Big: PRINT "Overflow"; ERR; A%: RESUME Done
Done: L& = -2147483648#: PRINT L&; L& / 2
' expect:  1 -1  .5 -.25  1234567  9999999.6  1E+07  1.5E-07  .0000001  2.441406E-04
' expect:  123.4567  99999.99  1.677722E+07 -1E-20  1.7E+38  1
' expect:  .3333333333333333  .002  12345678901  1D+16 -1D-17  0
' expect: [ 0][-7][ 1E+20][ .1]
' expect:  1.5 a 3 -3  3  0  0  0
' expect:  8  .3333333333333333  0
' expect:  3 -3  4  1 -1  1  0
' expect: -1  0 -1 -1  0 -4  8  14  6
' expect: -7 -5  255 -1 -241  15  1
' expect:  12 -1  31  15 -.5  100  0  0
' expect:  .3  .125 -2  1000000000000001
' expect: Overflow 11  32767
' expect: -2147483648 -1073741824
