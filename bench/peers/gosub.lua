local c = 0
local function increment() c = c + 1 end
for i = 1, 1000000 do increment() end
print(c)
