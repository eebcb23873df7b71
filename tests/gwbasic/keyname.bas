10 REM Names that begin with a keyword are names
20 TOTAL = 5: FORM = 3: TOP = 2: IFFY = 1: ORDER = 4
30 PRINT TOTAL; FORM; TOP; IFFY; ORDER
40 TOTAL = TOTAL + FORM * TOP: PRINT TOTAL
