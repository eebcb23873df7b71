/*
 * Moves texts between the value stack and the string functions: an argument is popped as a
 * variable, index and length and its bytes are looked up on demand, while a result is stored in a
 * temporary variable that is then pushed.
 */
#include "kernel/expr/string_arguments.h"

#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

bool popTextArgument(Kernel& k, TextArgument& arg) {
  if (!popString(k)) return false;
  arg.variable = static_cast<uint8_t>(k.opA.variable);
  arg.index = k.opA.index;
  arg.length = k.opA.stringLength;
  return true;
}

// The view points at the variable's own bytes, so copy it before anything that can move the heap.
std::string_view textOf(Kernel& k, const TextArgument& arg) {
  if (arg.length == 0) return {};
  VariableValue v;
  // The variable exists since it was popped, so reading it allocates nothing.
  readValue(k, arg.variable, arg.index, v);
  return {reinterpret_cast<const char*>(dataAt(k, v.address)), arg.length};
}

bool pushText(Kernel& k, const std::string& text) {
  if (text.size() > 0xFFFF) return fail(k, err::kOutOfMemory);
  uint8_t temporary = 0;
  if (!allocateTemporary(k, temporary)) return false;
  if (!storeText(k, temporary, -1, text)) return false;
  return pushVariable(k, temporary);
}

// A double holds each 32-bit value exactly, whereas integers on the stack have only 16 bits.
bool pushUnsignedLong(Kernel& k, uint32_t value) {
  return pushReal(k, static_cast<double>(value));
}

}  // namespace qv
