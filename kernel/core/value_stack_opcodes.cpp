// The operand-encoding opcodes: they push the operands of expressions and
// statements from the in-line bytes after them.
#include <cstring>
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

// 0x14-0x1D: push the integer opcode - 0x14.
void opPushDigit(Kernel& k) {
  pushInteger(k, static_cast<int16_t>(programByte(k, k.interp.pc - 1) - 0x14));
}

// 0x1E byte: push it as an integer 0-255.
void opPushByte(Kernel& k) {
  pushInteger(k, fetchByte(k));
}

// 0x1F int16
void opPushInteger(Kernel& k) {
  pushInteger(k, static_cast<int16_t>(fetchWord(k)));
}

// 0x20 double
void opPushReal(Kernel& k) {
  pushReal(k, fetchReal(k));
}

// 0x21 variable: push a reference to it.
void opPushVariable(Kernel& k) {
  pushVariable(k, fetchByte(k));
}

// 0x22 variable: index -> element reference. Index -1 stands for the scalar in
// every reference after this, so it is refused here: readElement creates or
// dimensions the array as for any index and fails it as above the bound
// (error 8), where a reference would have reached the scalar (error 5).
void opPushElement(Kernel& k) {
  const uint8_t number = fetchByte(k);
  int16_t index = 0;
  if (!popInteger(k, index)) return;
  if (index == -1) {
    VariableValue unused;
    if (readElement(k, number, index, unused)) fail(k, err::kSubscriptOutOfRange);
    return;
  }
  pushElement(k, number, index);
}

// Stores `text` in a new temporary and pushes a reference to it.
static bool pushTemporaryText(Kernel& k, std::string_view text) {
  uint8_t temporary = 0;
  if (!allocateTemporary(k, temporary) || !storeText(k, temporary, -1, text)) return false;
  return pushVariable(k, temporary);
}

// 0x23 offset: the literal at offset (length byte, text), copied into a temporary.
void opStringLiteral(Kernel& k) {
  const uint16_t offset = fetchWord(k);
  const uint8_t length = programByte(k, offset);
  uint8_t text[255];
  const uint32_t from = Memory::linear(k.programSegment, static_cast<uint16_t>(offset + 1));
  if (offset + 1u + length <= 0x10000 && from + length <= Memory::kSize) {
    std::memcpy(text, k.mem.data() + from, length);
  } else {  // the text wraps in its segment or at 1 MB
    for (uint16_t i = 0; i < length; ++i)
      text[i] = programByte(k, static_cast<uint16_t>(offset + 1 + i));
  }
  uint8_t temporary = 0;
  if (newTemporaryString(k, length, temporary,
                         [&](uint8_t* bytes) { std::memcpy(bytes, text, length); }))
    pushVariable(k, temporary);
}

// 0x24 line
void opSetLine(Kernel& k) {
  k.interp.currentLine = static_cast<int16_t>(fetchWord(k));
}

// 0x26 location
void opSetLocation(Kernel& k) {
  k.interp.locationNumber = static_cast<int16_t>(fetchWord(k));
}

// 0x27 selector: 0 -> the DOS command tail, 1 -> 1 unless the program is locked.
void opSystemInformation(Kernel& k) {
  uint16_t selector = 0;
  if (!popCount(k, selector)) return;
  switch (selector) {
    case 0: pushTemporaryText(k, k.config.commandTail); break;
    case 1: pushInteger(k, k.config.lockedProgram == 0 ? 1 : 0); break;
    default: fail(k, err::kInvalidOperation); break;
  }
}

}  // namespace qv
