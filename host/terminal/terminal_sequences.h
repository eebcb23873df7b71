// The control sequences qvrt itself writes to a terminal, each named once.
#pragma once

#include <string>

namespace qv::sequence {

inline constexpr char kResetPen[] = "\x1b[0m";
inline constexpr char kAlternateScreen[] = "\x1b[?1049h";
inline constexpr char kNormalScreen[] = "\x1b[?1049l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kDefaultCursorShape[] = "\x1b[0 q";
inline constexpr char kBlockCursor[] = "\x1b[2 q";
inline constexpr char kUnderlineCursor[] = "\x1b[4 q";
inline constexpr char kEraseToEndOfLine[] = "\x1b[K";
inline constexpr char kHomeAndClear[] = "\x1b[H\x1b[2J";
// Modes a program may set that a terminal keeps after it: cursor and keypad
// application modes, mouse reports, focus reports, bracketed paste.
inline constexpr char kResetInputModes[] =
    "\x1b[?1l\x1b>\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1004l\x1b[?2004l";
// Output modes in a known state, whatever a program set: no scroll region,
// positions from the screen's corner, autowrap, ASCII in G0 and G0 in use.
inline constexpr char kKnownOutputModes[] = "\x1b[?6l\x1b[r\x1b[?7h\x1b(B\x0f";

// Puts the cursor at (row, column), counted from 0.
inline std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace qv::sequence
