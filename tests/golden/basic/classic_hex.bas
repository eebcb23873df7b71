' HEX$ in upper case, and of 16 bits for a negative number (the small
' kernel has no HEX$).
' edition: full
10 S = 4: PRINT HEX$(-1); " "; HEX$(S * 64 - 1); " "; HEX$(-32768)
' stdout: FFFF FF 8000
