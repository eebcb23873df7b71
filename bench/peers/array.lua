local a, s = {}, 0
for r = 1, 100 do
  for i = 1, 10000 do a[i] = i * 2 end
  for i = 1, 10000 do s = s + a[i] end
end
print(string.format("%.0f", s))
