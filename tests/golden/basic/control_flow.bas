' Control flow: IF on one line and in blocks, FOR with STEP and EXIT FOR,
' WHILE, DO in its four forms with EXIT DO, SELECT CASE, GOTO and GOSUB by
' label and line number, ON ... GOTO and ON ... GOSUB.
WINDOW OPEN PLAIN 0, 0, 80, 25
x = 5
IF x > 3 THEN PRINT "big"; ELSE PRINT "small";
IF x < 3 THEN PRINT " no" ELSE PRINT " yes": PRINT "second"
IF x = 5 THEN
  PRINT "five"
ELSEIF x = 6 THEN
  PRINT "six"
ELSE
  PRINT "other"
END IF
IF x = 6 THEN
  PRINT "six"
ELSEIF x > 4 THEN
  PRINT "more than four"
END IF
FOR i = 10 TO 1 STEP -3: PRINT i; " ";: NEXT i: PRINT "/"; i
FOR i = 1 TO 0: PRINT "never": NEXT
FOR i = 1 TO 100
  IF i = 4 THEN EXIT FOR
NEXT
PRINT "exit at"; i
FOR i = 1 TO 2: FOR j = 1 TO 2: PRINT i * 10 + j; " ";: NEXT j, i: PRINT
n = 0
WHILE n < 3: n = n + 1: WEND: PRINT "while"; n
DO WHILE n < 6: n += 1: LOOP: PRINT "do while"; n
DO UNTIL n >= 8: n += 1: LOOP: PRINT "do until"; n
DO: n -= 1: LOOP WHILE n > 2: PRINT "loop while"; n
DO: n *= 2: LOOP UNTIL n > 50: PRINT "loop until"; n
DO
  n = n - 10
  IF n < 20 THEN EXIT DO
LOOP
PRINT "exit do"; n
FOR k = 1 TO 7
  SELECT CASE k
    CASE 1
      PRINT "one ";
    CASE 2, 3
      PRINT "two-three ";
    CASE 4 TO 5
      PRINT "four-five ";
    CASE IS > 6
      PRINT "big ";
    CASE ELSE
      PRINT "else ";
  END SELECT
NEXT: PRINT
SELECT CASE "b" + "c"
  CASE "a": PRINT "a"
  CASE "bc": PRINT "bc"
END SELECT
GOSUB show: GOSUB 900
ON 2 GOTO first, second
first: PRINT "wrong"
second: ON 3 GOSUB first, first, third
ON 0 GOTO first
PRINT "fell through"
GOTO 1000
show: PRINT "label sub": RETURN
third: PRINT "third": RETURN
900 PRINT "line 900 sub": RETURN
1000 PRINT "end"
' expect: big yes
' expect: second
' expect: five
' expect: more than four
' expect:  10   7   4   1  /-2
' expect: exit at 4
' expect:  11   12   21   22
' expect: while 3
' expect: do while 6
' expect: do until 8
' expect: loop while 2
' expect: loop until 64
' expect: exit do 14
' expect: one two-three two-three four-five four-five else big
' expect: bc
' expect: label sub
' expect: line 900 sub
' expect: third
' expect: fell through
' expect: end
