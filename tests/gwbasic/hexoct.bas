10 REM HEX$ and OCT$ in upper case; &H and &O constants
20 PRINT HEX$(255); " "; HEX$(0); " "; HEX$(-1); " "; HEX$(4096); " "; HEX$(43981)
30 PRINT OCT$(8); " "; OCT$(0); " "; OCT$(-1); " "; OCT$(511)
40 PRINT &HFF; &HFFFF; &H7FFF; &O17; &O177777; &H10 + 1
50 PRINT HEX$(10.6); " "; OCT$(7.4)
