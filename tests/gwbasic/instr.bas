10 REM INSTR with and without a start position
20 A$ = "ABCABCABC"
30 PRINT INSTR(A$, "BC"); INSTR(4, A$, "BC"); INSTR(9, A$, "BC"); INSTR(A$, "X")
40 PRINT INSTR(A$, ""); INSTR(5, A$, ""); INSTR("", "A"); INSTR(20, A$, "A")
50 PRINT INSTR(1, "HELLO", "L"); INSTR(4, "HELLO", "L"); INSTR("HELLO", "LO")
