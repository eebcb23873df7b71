' One use of every statement and function of the dialect that the other
' programs do not show, so that together they emit every opcode. The program
' is compiled and checked, never run: the jump below skips it all.
IF 1 THEN END
Everything:
  x = 0
  ' Functions
  PRINT COMMAND$; UNLOCKED; CURSOR$(1, 2); ACS(1); ASN(0); BITAND(6, 3); BITNOT(0)
  PRINT BITOR(1, 2); BITXOR(3, 1); BREAKENABLED; BINVAL("101"); POS(0); CSRLIN(0)
  PRINT CURDIR$; DISKFREE("C"); DRIVE$; EQUIPMENT; FILEATTR("A"); FILEDATE("A")
  PRINT NEXTFILE$; FILESIZE("A"); FILETIME("A"); FRE(0); HOTKEY$; HEXVAL("ff")
  PRINT INP(&H60); INSERTMODE; KEYWAITING; HOTKEYLOCKED; VERSION$; PEEK(0, 0); PI
  PRINT ACTIVATION; TIMELEFT; VARPTR(x); VERIFYON; WINDOWINFO(0); WAITKEY$
  LOCATE 1, 1: COLOR 7, 0: BEEP: KEY OFF: WIDTH 80: TRON: TROFF
  ' Program control
  RUN
  LOAD "OTHER"
  CHAIN "OTHER"
  CHAIN KEEP "OTHER"
  NEW
  IF x THEN RETURN POPDOWN
  IF x THEN RETURN Everything
  ' Keys, timers and the pop-up interface
  BREAK OFF
  HOTKEY CHR$(0) + CHR$(&H3B)
  HOTKEY LOCK ON
  FEED DELAY 2
  ON KEY "a" GOSUB Everything
  ON ANY KEY GOSUB Everything
  KEY OFF "a"
  ANY KEY OFF
  KEYS ON
  KEYS OFF
  APIARG a$
  APIRESULT "ok"
  UNLOAD
  INSERT ON
  ' Screen, windows, printer
  SCREEN KERNEL
  SCREEN USER
  SCREEN CURSOR 0, 0
  SCREEN WRITE "ab", CHR$(7), 0, 0
  SCREEN READ c$, t$, 0, 0, 2
  RAW ON
  RAW OFF
  WINDOW OPEN 1, 1, 20, 5
  WINDOW SIZE 2, 2, 20, 5
  WINDOW MOVE 1, 3, 3
  WINDOW SHOW OFF, 1
  WINDOW SELECT 1
  WINDOW CLOSE 1
  BORDER FLAG 1
  BORDER CURSOR 0, 1
  CURSOR BACK
  PRINTER ON
  PRINTER WIDTH 80
  PRINTER OFF
  LPRINT "a", "b"
  ' Files and disks
  h = OPEN("A.TXT", 2)
  GET b$, h, 0, 10
  SAVEVARS h, 0
  LOADVARS h, 0
  CLOSE
  COPY "A.TXT", "B.TXT"
  NAME "B.TXT" AS "C.TXT"
  KILL "C.TXT"
  SETATTR "A.TXT", 0
  FILES "*.*", 0
  MKDIR "D"
  CHDIR "D"
  RMDIR "D"
  DRIVE "C"
  VERIFY OFF
  ' Strings in place
  REPLACE "a", "b", a$
  UPPER a$
  LOWER a$
  ' Devices, memory, machine code
  SOUND 440, 2
  SERIAL 1, 9600, "N", 8, 1
  OUT &H61, 0
  POKE 0, 0, 0
  RANDOMIZE 7
  RANDOMIZE
  RANDOMIZE FAST 7
  RANDOMIZE FAST
  ax = 0: bx = 0: cx = 0: dx = 0
  CALL CODE CHR$(&HCB), ax, bx, cx, dx
  RETURN
