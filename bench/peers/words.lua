local s, words, out = "the quick brown fox jumps over the lazy dog", 0, ""
for r = 1, 180000 do
  local rest = s .. " "
  out = ""
  local p = string.find(rest, " ", 1, true)
  while p do
    local w = string.sub(rest, 1, p - 1)
    out = w .. " " .. out
    rest = string.sub(rest, p + 1)
    p = string.find(rest, " ", 1, true)
    words = words + 1
  end
end
print(words .. " words: " .. string.sub(out, 1, -2))
