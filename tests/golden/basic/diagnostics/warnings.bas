' A variable read before anything is assigned to it, on every path that
' reaches the read, is warned about once; a subroutine's assignments count
' after its GOSUB, an error handler's after its RESUME, one path that
' assigns is enough, and texts are exempt.
total = total + 1
GOSUB Setup
PRINT limit
IF limit > 3 THEN count = 1
PRINT count; never; never
a$ = b$
FOR i = 1 TO 2: PRINT i: NEXT
ON ERROR GOTO Repair
d = 1 / 0
PRINT fixed
END
Repair: fixed = 1: d = 0: RESUME
Setup: limit = 5: RETURN
' diagnostic: 5:9: warning: total is read before anything is assigned to it: it reads 0
' diagnostic: 9:14: warning: never is read before anything is assigned to it: it reads 0
