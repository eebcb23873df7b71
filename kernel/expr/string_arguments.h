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

#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"

namespace qv {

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

// Pushes a string result of `length` bytes made in a new temporary as pushText
// makes it; fill(bytes) writes them, locating argument texts with textOf. A
// length above 65535: error 3.
template <class Fill>
bool pushNewText(Kernel& k, size_t length, Fill fill) {
  if (length > 0xFFFF) return fail(k, err::kOutOfMemory);
  uint8_t temporary = 0;
  return newTemporaryString(k, static_cast<uint16_t>(length), temporary, fill) &&
         pushVariable(k, temporary);
}

// Pushes a 32-bit unsigned value as a real, always.
bool pushUnsignedLong(Kernel& k, uint32_t value);

}  // namespace qv
