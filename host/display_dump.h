// What the monitor shows, for the end of a run: as UTF-8 text lines, or as
// the raw 80 x 25 character/attribute cells.
#pragma once

#include <string>

#include "kernel/platform/machine.h"
#include "kernel/platform/text_display.h"

namespace qv {

// 25 lines, each the 80 characters of a row as code page 437 glyphs in
// UTF-8, trailing spaces removed, each ended by a line feed.
std::string dumpScreenText(const Machine& m);
// The 4000 bytes of the visible cells, row after row.
std::string dumpScreenCells(const Machine& m);

}  // namespace qv
