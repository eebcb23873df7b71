// The arithmetic operators as core calls them: the compound assignments reuse
// the operators' reading of their operands and their result kinds. The
// operators (kernel/expr/operators_arithmetic.cpp) implement it.
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

enum class Arithmetic : uint8_t { Add, Subtract, Multiply, Divide, Power };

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
