// The arithmetic operators as core calls them: the compound assignments reuse
// the operators' reading of their operands and their result kinds. The
// operators (kernel/expr/operators_arithmetic.cpp) implement it.
#pragma once

#include <cstdint>

#include "kernel/core/opcode_info.h"

namespace qv {

struct Kernel;

enum class Arithmetic : uint8_t { Add, Subtract, Multiply, Divide, Power };

// The operator of an opcode from add to power, and of a compound assignment
// from ADD_ASSIGN to POWER_ASSIGN: both families are in the order above.
inline constexpr Arithmetic operatorArithmetic(uint8_t op) {
  return static_cast<Arithmetic>(op - opcodeByte(Opcode::add));
}
inline constexpr Arithmetic compoundArithmetic(uint8_t op) {
  return static_cast<Arithmetic>(op - opcodeByte(Opcode::ADD_ASSIGN));
}
static_assert(operatorArithmetic(opcodeByte(Opcode::subtract)) == Arithmetic::Subtract &&
              operatorArithmetic(opcodeByte(Opcode::multiply)) == Arithmetic::Multiply &&
              operatorArithmetic(opcodeByte(Opcode::divide)) == Arithmetic::Divide &&
              operatorArithmetic(opcodeByte(Opcode::power)) == Arithmetic::Power);
static_assert(compoundArithmetic(opcodeByte(Opcode::SUBTRACT_ASSIGN)) == Arithmetic::Subtract &&
              compoundArithmetic(opcodeByte(Opcode::MULTIPLY_ASSIGN)) == Arithmetic::Multiply &&
              compoundArithmetic(opcodeByte(Opcode::DIVIDE_ASSIGN)) == Arithmetic::Divide &&
              compoundArithmetic(opcodeByte(Opcode::POWER_ASSIGN)) == Arithmetic::Power);

// A number as an operator produces it: an integer while it fits 16 bits,
// otherwise a real.
struct NumericValue {
  bool isInteger = true;
  int16_t integer = 0;
  double real = 0.0;
};

// Pops the right operand, then the left one, in numeric context, and computes
// left `op` right. Afterwards B still describes the left operand (its variable
// and index when it came from a reference). Error 7 for a string operand.
bool arithmetic(Kernel& k, Arithmetic op, NumericValue& result);

}  // namespace qv
