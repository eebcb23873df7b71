' Old listings typed without blanks: a name that begins with a keyword is
' read as the keyword and the rest where the statement reads no other way
' (FORI=1TO3, IFX>5THEN50, GOTO70, PRINTA$, NEXTI, THENPRINT"A"ELSEPRINT),
' while names that merely begin with one (TOTAL, FORM, TOP, ONE) stay names.
10 FORI=1TO3:A$=A$+"*":NEXTI:PRINTA$
20 X=7:IFX>5THEN40
30 PRINT"NOT HERE"
40 GOTO60
50 PRINT"NOR HERE"
60 IFX<5THENPRINT"LOW"ELSEPRINT"HIGH"
70 FORJ=10TO1STEP-3:B$=B$+"+":NEXT:PRINTB$
80 TOTAL=3:FORM=2:TOP=1:ONE=TOTAL+FORM+TOP:IF ONE=6 THEN PRINT "NAMES"
90 GOSUB100:IFX=7THENEND
100 PRINT"SUB":RETURN
' stdout: ***
' stdout: HIGH
' stdout: ++++
' stdout: NAMES
' stdout: SUB
