' The input ends while the program waits for a key: the open line ends, one
' line on standard error says why, status 1.
INPUT "First"; a$
PRINT "got "; a$
INPUT "Second"; b$
PRINT "never"
' stdin: one
' stdout: First? one
' stdout: got one
' stdout: Second? 
' stderr: qvrt: the input ended while the program waited for a key
' expect-exit: 1
