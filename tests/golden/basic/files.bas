' Files: OPEN, PUT at the end and at a position, GET, the file queries,
' NAME, COPY, KILL, and DOSERR after a failure.
WINDOW OPEN PLAIN 0, 0, 80, 25
h = OPEN("NOTES.TXT", 1)
PUT "first line" + CHR$(13) + CHR$(10), h, -1
PUT "second", h, -1
PUT "F", h, 0
CLOSE h
PRINT "size "; FILESIZE("NOTES.TXT")
h = OPEN("NOTES.TXT", 0)
GET a$, h, 0, 5
GET b$, h, 12, 100
CLOSE h
PRINT "["; a$; "] ["; b$; "]"
NAME "NOTES.TXT" AS "OLD.TXT"
COPY "OLD.TXT", "NEW.TXT"
PRINT FILESIZE("NOTES.TXT"); " "; FILESIZE("OLD.TXT"); " "; FILESIZE("NEW.TXT")
KILL "OLD.TXT": KILL "NEW.TXT"
h = OPEN("OLD.TXT", 0)
PRINT "open "; h; ", error "; DOSERR
' expect: size  18
' expect: [First] [second]
' expect: -1   18   18
' expect: open -1 , error  2
