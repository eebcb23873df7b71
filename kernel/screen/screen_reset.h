// The screen's parts of the two levels of reset (kernel/kernel.h).
#pragma once

namespace qv {

struct Kernel;

// The printer back at column 0 of an 80-column line, insert mode off, and the
// default cursor shape unless the program keeps the mode.
void runResetScreen(Kernel& k);
// The printer port back to the first, no exit key of a last INPUT.
void fullResetScreen(Kernel& k);

}  // namespace qv
