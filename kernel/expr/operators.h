// The arithmetic, comparison and logical operators, shared by their opcodes and
// by the compound assignments.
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
// left `op` right on two numbers already popped, with the same result kinds
// and errors.
bool arithmeticOn(Kernel& k, Arithmetic op, const NumericValue& left, const NumericValue& right,
                  NumericValue& result);

bool pushNumeric(Kernel& k, const NumericValue& value);

}  // namespace qv
