/*
 * Copies the visible text cells out of the machine's memory and renders them as lines of UTF-8.
 */
#include "host/display_dump.h"

#include "host/cp437.h"

namespace qv {

std::string dumpScreenCells(const Machine& m) {
  std::string cells(kScreenBytes, '\0');
  m.memory().copyOut(m.visibleCells(), cells.data(), cells.size());
  return cells;
}

std::string dumpScreenText(const Machine& m) {
  std::string cells = dumpScreenCells(m);
  std::string out;
  out.reserve(kTextRows * (kTextColumns + 1));
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    line.reserve(kTextColumns * 3);
    for (int col = 0; col < kTextColumns; ++col) {
      // Each cell takes two bytes; only the first, the character, is used here.
      cp437::appendUtf8(line,
                        cp437::glyph(static_cast<uint8_t>(cells[(row * kTextColumns + col) * 2])));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Trailing 0x00 and 0xFF cells are trimmed too, since their glyph is a space.
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace qv
