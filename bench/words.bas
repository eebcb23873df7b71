' A sentence split into its words (INSTR, LEFT$, MID$) and the words joined
' again in the reverse order (concatenation), 180 000 times.
' expect: 1620000 words: dog lazy the over jumps fox brown quick the
' iterations: 180000
s$ = "the quick brown fox jumps over the lazy dog"
words = 0
FOR r = 1 TO 180000
  rest$ = s$ + " "
  out$ = ""
  p = INSTR(rest$, " ")
  WHILE p > 0
    w$ = LEFT$(rest$, p - 1)
    out$ = w$ + " " + out$
    rest$ = MID$(rest$, p + 1)
    p = INSTR(rest$, " ")
    words = words + 1
  WEND
NEXT r
PRINT words; " words: "; LEFT$(out$, LEN(out$) - 1)
