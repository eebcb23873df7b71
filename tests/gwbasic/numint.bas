10 REM Integers and longs: % and & printed as they are; a store rounds
20 A% = 32767: B% = -32768: PRINT A%; B%
30 C% = 2.5: D% = 3.5: E% = -2.5: F% = 2.4999: PRINT C%; D%; E%; F%
40 G% = 7 / 2: PRINT G%, 7 \ 2, 7 / 2
50 PRINT 32767 + 1; -32768 - 1; 65536 * 2
60 H% = 100: PRINT H% * H%; H% / 3
