// Text arguments and string results of the expression functions.
//
// A text argument is popped in text context and remembered by the variable that
// holds it (a number argument's text lives in a new temporary), not by its data
// address: any later allocation may move heap data, so the bytes are located
// again through the variable whenever they are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Kernel;

struct TextArgument {
  uint8_t variable = 0;
  int16_t index = -1;
  uint16_t length = 0;
};

// popString, remembering where the text lies.
bool popTextArgument(Kernel& k, TextArgument& arg);
// The argument's bytes where they lie now; valid until the next allocation.
std::string_view textOf(Kernel& k, const TextArgument& arg);

// Stores `text` in a new temporary and pushes a reference to it. A text longer
// than 65535 bytes: error 3 "Out of memory". It takes a copy, never a view of
// the variable area, which the allocation may move.
bool pushText(Kernel& k, const std::string& text);

// Pushes a 32-bit unsigned value as a real, always.
bool pushUnsignedLong(Kernel& k, uint32_t value);

}  // namespace qv
