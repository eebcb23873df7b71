// The arithmetic operators. Two integers compute in 32 bits and stay an integer
// when the result fits 16 bits; anything else is real arithmetic, guarded.
#include <cstdint>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/real_arithmetic.h"
#include "kernel/expr/operators.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// Chooses the result kind by range alone: 32767 stays an integer, while 32768 becomes the real
// 32768.0.
NumericValue integerOrReal(int32_t value) {
  if (value >= INT16_MIN && value <= INT16_MAX) return {true, static_cast<int16_t>(value), 0.0};
  return {false, 0, static_cast<double>(value)};
}

NumericValue realValue(double value) {
  return {false, 0, value};
}

// An integer operand keeps its value in a different member from a real, so the kind must be tested
// before either is read.
double asReal(const Operand& x) {
  return x.kind == kKindInteger ? x.integer : x.real;
}

// Both operands hold 16-bit values, so no sum, difference or product can overflow 32 bits; the
// largest product, -32768 * -32768, is 1073741824.
bool integerArithmetic(Kernel& k, Arithmetic op, int32_t left, int32_t right,
                       NumericValue& result) {
  switch (op) {
    case Arithmetic::Add: result = integerOrReal(left + right); return true;
    case Arithmetic::Subtract: result = integerOrReal(left - right); return true;
    case Arithmetic::Multiply: result = integerOrReal(left * right); return true;
    case Arithmetic::Divide:
      // -32768 / -1 has no 16-bit quotient and counts as a division by zero.
      if (right == 0 || (left == INT16_MIN && right == -1)) return fail(k, err::kDivisionByZero);
      // Only an exact quotient goes back to integerOrReal: 6 / 3 gives the integer 2, but 7 / 2
      // gives the real 3.5. The zero test above must come first, since % by zero is undefined.
      if (left % right == 0)
        result = integerOrReal(left / right);
      else
        result = realValue(static_cast<double>(left) / right);
      return true;
    // Power leaves the switch for the real computation below, so its result is a real even for
    // whole operands: 2 to the power 3 is 8.0.
    case Arithmetic::Power: break;
  }
  double out = 0.0;
  if (!realPower(k, left, right, out)) return false;
  result = realValue(out);
  return true;
}

// Each helper checks its own result and reports the error; `result` is assigned only after
// success, so a failed operation leaves the caller's value as it was.
bool realArithmetic(Kernel& k, Arithmetic op, double left, double right, NumericValue& result) {
  double out = 0.0;
  bool ok = false;
  switch (op) {
    case Arithmetic::Add: ok = realAdd(k, left, right, out); break;
    case Arithmetic::Subtract: ok = realSubtract(k, left, right, out); break;
    case Arithmetic::Multiply: ok = realMultiply(k, left, right, out); break;
    case Arithmetic::Divide: ok = realDivide(k, left, right, out); break;
    case Arithmetic::Power: ok = realPower(k, left, right, out); break;
  }
  if (ok) result = realValue(out);
  return ok;
}

// Nothing is pushed when arithmetic fails.
void binaryOperator(Kernel& k, Arithmetic op) {
  NumericValue result;
  if (arithmetic(k, op, result)) pushNumeric(k, result);
}

}  // namespace

// Takes both operands off the stack and picks the path: two integers go to integerArithmetic,
// while a single real operand sends both through asReal to realArithmetic.
bool arithmetic(Kernel& k, Arithmetic op, NumericValue& result) {
  if (!popOperands(k, true, 2)) return false;
  // The right operand is in opA and the left in opB; swapping them would go unnoticed in addition
  // but break subtraction, division and power.
  const Operand& right = k.opA;
  const Operand& left = k.opB;
  if (left.kind == kKindString || right.kind == kKindString) return fail(k, err::kNonNumeric);
  if (left.kind == kKindInteger && right.kind == kKindInteger)
    return integerArithmetic(k, op, left.integer, right.integer, result);
  return realArithmetic(k, op, asReal(left), asReal(right), result);
}

// Follows the same choice as arithmetic but leaves the stack alone, so a caller such as
// moduloByOperators can chain several steps and push only the last result.
bool arithmeticOn(Kernel& k, Arithmetic op, const NumericValue& left, const NumericValue& right,
                  NumericValue& result) {
  if (left.isInteger && right.isInteger)
    return integerArithmetic(k, op, left.integer, right.integer, result);
  return realArithmetic(k, op, left.isInteger ? left.integer : left.real,
                        right.isInteger ? right.integer : right.real, result);
}

bool pushNumeric(Kernel& k, const NumericValue& value) {
  return value.isInteger ? pushInteger(k, value.integer) : pushReal(k, value.real);
}

void opAdd(Kernel& k) {
  binaryOperator(k, Arithmetic::Add);
}
void opSubtract(Kernel& k) {
  binaryOperator(k, Arithmetic::Subtract);
}
void opMultiply(Kernel& k) {
  binaryOperator(k, Arithmetic::Multiply);
}
void opDivide(Kernel& k) {
  binaryOperator(k, Arithmetic::Divide);
}
void opPower(Kernel& k) {
  binaryOperator(k, Arithmetic::Power);
}

// -a: the integer -32768 becomes the real 32768; a real flips its sign bit.
void opNegate(Kernel& k) {
  if (!popValue(k, true)) return;
  const Operand& x = k.opB;
  if (x.kind == kKindString) {
    fail(k, err::kNonNumeric);
  } else if (x.kind == kKindInteger) {
    // Widening before the negation makes room for 32768, which integerOrReal then turns into a
    // real.
    pushNumeric(k, integerOrReal(-int32_t{x.integer}));
  } else {
    pushReal(k, -x.real);
  }
}

}  // namespace qv
