local x = 0
for i = 1, 1000000 do x = x + math.sqrt(i) * 1.5 / (i + 1) end
print(string.format("%.7f", x))
