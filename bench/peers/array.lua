local a, s = {}, 0
for r = 1, 400 do
  for i = 1, 2500 do a[i] = i * 2 end
  for i = 1, 2500 do s = s + a[i] end
end
print(string.format("%.0f", s))
