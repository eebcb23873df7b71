// The value stack of typed cells, the operand registers A and B, and the pop and
// push operations every opcode handler uses. Strings never stand on the stack:
// a string result lives in a variable (usually a temporary) and travels as a
// reference cell.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct Kernel;

// Type bytes: the last byte of every cell.
inline constexpr uint8_t kIntegerCell = 0x1F;   // value16, type            (3 bytes)
inline constexpr uint8_t kRealCell = 0x20;      // double, type             (9 bytes)
inline constexpr uint8_t kVariableCell = 0x21;  // number, type             (2 bytes)
inline constexpr uint8_t kElementCell = 0x22;   // index16, 0x1F, number, type (5 bytes)
inline constexpr int kValueStackSize = 289;

// Bytes of each kind of cell.
inline constexpr int kIntegerCellSize = 3;
inline constexpr int kRealCellSize = 9;
inline constexpr int kVariableCellSize = 2;
inline constexpr int kElementCellSize = 5;

// Operand kinds.
inline constexpr uint16_t kKindInteger = 0;
inline constexpr uint16_t kKindReal = 1;
inline constexpr uint16_t kKindString = 2;

// The variable number of a value that came from no variable (a number cell).
inline constexpr uint16_t kNoReference = 0xFFFF;

// A decoded operand. Two-operand operators find their right operand in A and the
// left one in B.
struct Operand {
  uint16_t kind = kKindInteger;  // 0 integer, 1 real, 2 string
  int16_t integer = 0;
  double real = 0.0;
  uint16_t stringAddress = 0;  // data address of the text in the variable area
  uint16_t stringLength = 0;
  uint16_t variable = 0;  // variable the value came from
  int16_t index = -1;     // element index, -1 for a scalar
};

struct ValueStack {
  // The cells, and a few bytes past the capacity so that a 3-byte cell can be
  // written as one 4-byte store.
  std::array<uint8_t, kValueStackSize + 8> bytes{};
  uint16_t sp = 0;  // bytes in use
  // popString: the variable and index of the popped reference cell before any
  // conversion, for statements that write back to it (kNoReference when the
  // cell was a number).
  uint16_t sourceVariable = kNoReference;
  int16_t sourceIndex = -1;

  void clear() { sp = 0; }
  bool empty() const { return sp == 0; }
  uint8_t topType() const { return bytes[sp - 1]; }
};

// Pops the top cell into B, reading a referenced variable. In numeric context a
// string whose whole text is a number becomes that real.
bool popValue(Kernel& k, bool numericContext);
// popValue into B, copy to A; with count 2 pop the next value into B. A's string
// address stays valid across the second pop.
bool popOperands(Kernel& k, bool numericContext, int count);
bool popInteger(Kernel& k, int16_t& value);
bool popCount(Kernel& k, uint16_t& value);
bool popLong(Kernel& k, int32_t& value);
bool popUnsignedLong(Kernel& k, uint32_t& value);
bool popTruth(Kernel& k, bool& value);
// Pops into A without numeric conversion; a number becomes its text in a new
// temporary variable, which is then A.variable.
bool popString(Kernel& k);

bool pushInteger(Kernel& k, int16_t value);
bool pushReal(Kernel& k, double value);
bool pushVariable(Kernel& k, uint8_t number);
// An element reference cell, whatever the index.
bool pushElement(Kernel& k, uint8_t number, int16_t index);
// An element reference cell, or a variable reference cell for index -1.
bool pushReference(Kernel& k, uint8_t number, int16_t index);
bool pushUnsigned(Kernel& k, uint16_t value);

// popOperands(numeric, 2); result -1, 0, +1 as B is below, equal to, above A.
bool compareValues(Kernel& k, int& result);

// The real-to-integer rounding of the integer pops: halves away from zero
// (the real plus its own fractional part, truncated).
double roundHalfAway(double value);

}  // namespace qv
