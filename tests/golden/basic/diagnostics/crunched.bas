' A line that reads neither as it stands nor with its names taken apart at
' the keywords they begin with keeps the errors of its first reading.
10 FORI=1TOX Y
20 NEXTI
30 TOTAL = 1 TO 2
' diagnostic: 3:10: error: expected the end of the statement, found TOX
' diagnostic: 4:4: error: unknown statement NEXTI; did you mean NEXT?
' diagnostic: 5:14: error: expected the end of the statement, found TO
