' APIRESULT answers a synchronous call with any value: a literal, an
' expression over the caller's text, a number. The answer is the value at
' APIRESULT, whatever the program does with its strings before POPDOWN.
POPDOWN
APIRESULT "done"
POPDOWN
APIARG a$
APIRESULT "e:" + a$
b$ = SPACE$(12) + a$ + "junk"
POPDOWN
APIRESULT 42
POPDOWN
n = 2.5
APIRESULT n * 2 + 0.25
POPDOWN
' keys: APICALL one{Enter}APICALL two{Enter}APICALL three{Enter}APICALL four{Enter}
' expect: C:\>APICALL one
' expect: AX=4F4B done
' expect: C:\>APICALL two
' expect: AX=4F4B e:two
' expect: C:\>APICALL three
' expect: AX=4F4B 42
' expect: C:\>APICALL four
' expect: AX=4F4B 5.25
