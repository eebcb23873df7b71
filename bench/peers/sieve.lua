local flags, total, count = {}, 0, 0
for r = 1, 10000 do
  count = 0
  for i = 0, 1999 do flags[i] = 1 end
  for i = 0, 1999 do
    if flags[i] ~= 0 then
      local prime = i + i + 3
      for k = i + prime, 1999, prime do flags[k] = 0 end
      count = count + 1
    end
  end
  total = total + count
end
print(count .. " primes, " .. total .. " in all")
