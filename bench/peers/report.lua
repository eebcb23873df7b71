local total = 0
for i = 1, 400000 do
  local q = i % 97
  total = total + q
  io.write("row ", i, ": ", q, " units, ", total, " so far\n")
end
io.write(400000, " rows, ", total, " units\n")
