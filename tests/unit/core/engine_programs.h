// Small programs for the engine tests: assembled from the text form (with
// "{label+n}" standing for the offset of a program byte) and what they print.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/differential/engine_compare.h"
#include "tests/differential/program_offsets.h"
#include "tools/lib/assembler.h"

namespace qv::test {

inline std::vector<uint8_t> bodyOf(const std::string& source) {
  const AsmOutput out = assemble(withProgramOffsets(source), "test");
  EXPECT_TRUE(out.errors.empty()) << (out.errors.empty() ? "" : out.errors.front().text());
  if (out.program.size() < 6) return {};
  return {out.program.begin() + 6, out.program.end()};
}

// The text on the screen, row after row, each run of blanks (and frame
// characters) made one: "17 851 25|99 1701 50".
inline std::string printed(const EngineRun& run) {
  std::string text;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int c = 0; c < 80; ++c) {
      const char ch = static_cast<char>(run.screen[row * 160 + 2 * c]);
      const bool blank = ch <= ' ' || ch > '~';  // the window's frame too
      if (blank && (line.empty() || line.back() == ' ')) continue;
      line.push_back(blank ? ' ' : ch);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    if (!text.empty()) text += "|";
    text += line;
  }
  return text;
}

// What the program prints on the fast engine, after checking that the plain
// engine leaves every byte the same.
inline std::string printedOnBothEngines(const std::vector<uint8_t>& body) {
  EXPECT_EQ(compareEngines(body), "");
  return printed(runOnEngine(body, false, 5000, false));
}

// Runs a body on a virtual PC whose host is `host` (its `kernel` set to the
// kernel), with host events pending from the start, and checks it ends with
// no error; the text of the screen's second row, the first in the window.
template <class Host>
std::string secondRowAfter(Host& host, bool plain, const std::vector<uint8_t>& body) {
  Machine machine({}, &host);
  Kernel k(machine.memory());
  k.machine = &machine;
  k.interp.plainDispatch = plain;
  host.kernel = &k;
  captureUserDisplay(k);
  machine.notifyEvents();
  runBody(k, body);
  EXPECT_EQ(k.errorCode, 0);
  std::string row;
  for (int c = 0; c < 80; ++c)
    row.push_back(static_cast<char>(machine.memory().read8(machine.visibleCells() + 160 + 2 * c)));
  return row;
}

}  // namespace qv::test
