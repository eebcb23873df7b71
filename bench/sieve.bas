' The byte sieve: the odd primes up to 4001 (flag I stands for 2 * I + 3)
' found over an array of 2000 flags, 10 000 times.
' expect: 550 primes, 5500000 in all
' iterations: 10000
DIM flags(1999)
total = 0
FOR r = 1 TO 10000
  count = 0
  FOR i = 0 TO 1999: flags(i) = 1: NEXT i
  FOR i = 0 TO 1999
    IF flags(i) THEN
      prime = i + i + 3
      FOR k = i + prime TO 1999 STEP prime: flags(k) = 0: NEXT k
      count = count + 1
    END IF
  NEXT i
  total = total + count
NEXT r
PRINT count; " primes, "; total; " in all"
