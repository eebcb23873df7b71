10 REM A classic pattern drawn with TAB and STRING$
20 PRINT TAB(10); "DIAMOND"
30 FOR I = 1 TO 4: PRINT TAB(12 - I); STRING$(2 * I - 1, "*"): NEXT I
40 FOR I = 3 TO 1 STEP -1: PRINT TAB(12 - I); STRING$(2 * I - 1, "*"): NEXT I
