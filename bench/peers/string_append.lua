local a = ""
for i = 1, 20000 do a = a .. "x" end
print(#a)
local c = 0
for i = 1, 200000 do if string.sub(a, 5, 7) == "xxx" then c = c + 1 end end
print(c)
