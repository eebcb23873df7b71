' Guest code behind INT 16h reads its key with DOS function 1, which reads
' it through INT 16h again: the runs nest until a few levels stop them all,
' and the CALL CODE that began it fails like faulting code, error 5.
WINDOW OPEN PLAIN 0, 0, 80, 25
h$ = CHR$(&HB4) + CHR$(1) + CHR$(&HCD) + CHR$(&H21)
FOR i = 1 TO 4: POKE &H6000, i - 1, ASC(MID$(h$, i, 1)): NEXT
POKE &H6000, 4, &HCF
POKE 0, &H58, 0: POKE 0, &H59, 0: POKE 0, &H5A, 0: POKE 0, &H5B, &H60
ax = 0: bx = 0: cx = 0: dx = 0
CALL CODE h$ + CHR$(&HCB), ax, bx, cx, dx
PRINT "returned"
' expect: Internal memory corrupt at 10
' expect-exit: 1
