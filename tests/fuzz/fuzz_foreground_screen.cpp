// Any output of the foreground program on the way to its screen: written in
// reads of any size to a screen of any size (resized half way, answering
// queries or not), then every cell read, the screen redrawn and keys sent.
// What the filter passes to the emulator is the same whether the output came
// whole or in pieces.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/terminal/emulator_filter.h"
#include "host/terminal/foreground_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int rows = 1 + data[0] % 40, columns = 1 + data[1] % 120;
  size_t piece = 1 + data[2] % 97;
  bool answering = data[2] & 0x80, resize = data[3] & 1;
  int newRows = 1 + (data[3] >> 1) % 40, newColumns = 1 + data[3] % 100;
  std::string_view out(reinterpret_cast<const char*>(data) + 4, size - 4);

  std::string replies;
  qv::ForegroundScreen screen(rows, columns, [&](std::string_view s) { replies += s; });
  screen.setAnswering(answering);
  qv::EmulatorFilter whole(rows, columns), pieces(rows, columns);
  std::string wholeOut, piecesOut;
  whole.feed(out, wholeOut);
  for (size_t at = 0; at < out.size(); at += piece) {
    std::string_view part = out.substr(at, piece);
    pieces.feed(part, piecesOut);
    screen.write(part);
    if (at / piece % 8 == 7) (void)screen.cursorRow();  // emulated now and then
    if (resize && at <= out.size() / 2 && at + piece > out.size() / 2)
      screen.resize(newRows, newColumns);
  }
  if (wholeOut != piecesOut) std::abort();
  for (int r = 0; r < qv::ForegroundScreen::kRows; ++r)
    for (int c = 0; c < qv::ForegroundScreen::kColumns; ++c) (void)screen.cell(r, c);
  (void)screen.redraw();
  for (uint16_t key : {0x1C0D, 0x4800, 0x3B00, 0x1E61, 0x0E08, 0x011B, 0x2C00})
    (void)screen.key(key);
  return 0;
}
