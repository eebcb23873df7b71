// The numeric functions: absolute value, the integer-part family, roundTo,
// modulo, maximum, minimum, choose and the 32-bit bitwise operators.
#include "kernel/expr/numeric_functions.h"

#include <cmath>
#include <cstdint>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/quick_arithmetic.h"
#include "kernel/core/real_arithmetic.h"
#include "kernel/expr/operators.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// Pops one number in numeric context; a string is error 7.
bool popNumber(Kernel& k) {
  if (!popValue(k, true)) return false;
  if (k.opB.kind == kKindString) return fail(k, err::kNonNumeric);
  return true;
}

bool pushOperand(Kernel& k, const Operand& x) {
  switch (x.kind) {
    case kKindInteger: return pushInteger(k, x.integer);
    case kKindReal: return pushReal(k, x.real);
    default: return pushReference(k, static_cast<uint8_t>(x.variable), x.index);
  }
}

// maximum and minimum: b replaces a only when strictly beyond it.
void extreme(Kernel& k, int bWins) {
  int order = 0;
  if (!compareValues(k, order)) return;
  pushOperand(k, order == -bWins ? k.opA : k.opB);
}

// bitAnd, bitOr, bitXor: b, then a, as 32-bit unsigned values.
template <typename Op>
void bitwise(Kernel& k, Op op) {
  uint32_t b = 0, a = 0;
  if (!popUnsignedLong(k, b) || !popUnsignedLong(k, a)) return;
  pushUnsignedLong(k, op(a, b));
}

}  // namespace

bool roundToDecimals(Kernel& k, double x, uint16_t decimals, double& out) {
  static constexpr int32_t kExactScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const double scale = decimals < 7 ? static_cast<double>(kExactScales[decimals])
                                    : std::pow(10.0, static_cast<double>(decimals));
  const double scaled = x * scale;
  if (!checkReal(k, scaled)) return false;
  const double half = std::copysign(0.5, x);
  out = std::trunc(scaled + half) / scale;
  return true;
}

// |x|: the integer -32768 becomes the real 32768; a real loses its sign bit.
void opAbsoluteValue(Kernel& k) {
  if (!popNumber(k)) return;
  const Operand& x = k.opB;
  if (x.kind == kKindReal) {
    pushReal(k, std::fabs(x.real));
  } else if (x.integer == INT16_MIN) {
    pushReal(k, 32768.0);
  } else {
    pushInteger(k, static_cast<int16_t>(x.integer < 0 ? -x.integer : x.integer));
  }
}

namespace {

NumericValue numericOf(const Operand& x) {
  return x.kind == kKindInteger ? NumericValue{true, x.integer, 0.0}
                                : NumericValue{false, 0, x.real};
}

}  // namespace

void opFloor(Kernel& k) {
  if (popNumber(k)) pushNumeric(k, floorOf(numericOf(k.opB)));
}

// x without its fraction; a real stays a real.
void opTruncate(Kernel& k) {
  if (!popNumber(k)) return;
  const Operand& x = k.opB;
  if (x.kind == kKindInteger)
    pushInteger(k, x.integer);
  else
    pushReal(k, std::trunc(x.real));
}

// x - trunc(x), with the sign of x; an integer gives the integer 0.
void opFractionalPart(Kernel& k) {
  if (!popNumber(k)) return;
  const Operand& x = k.opB;
  if (x.kind == kKindInteger)
    pushInteger(k, 0);
  else
    pushReal(k, x.real - std::trunc(x.real));
}

// x, decimals -> x rounded; an integer comes back unchanged.
void opRoundTo(Kernel& k) {
  uint16_t decimals = 0;
  if (!popCount(k, decimals) || !popNumber(k)) return;
  if (decimals > kMaxRoundDecimals) decimals = kMaxRoundDecimals;
  if (k.opB.kind == kKindInteger) {
    pushInteger(k, k.opB.integer);
    return;
  }
  double out = 0.0;
  if (roundToDecimals(k, k.opB.real, decimals, out)) pushReal(k, out);
}

bool moduloByOperators(Kernel& k, const NumericValue& x, const NumericValue& y,
                       NumericValue& result) {
  NumericValue quotient, product;
  return arithmeticOn(k, Arithmetic::Divide, x, y, quotient) &&
         arithmeticOn(k, Arithmetic::Multiply, floorOf(quotient), y, product) &&
         arithmeticOn(k, Arithmetic::Subtract, x, product, result);
}

// x, y -> x - floor(x / y) * y, by the arithmetic of the operators so that
// every result kind and error is theirs.
void opModulo(Kernel& k) {
  if (!popNumber(k)) return;
  const NumericValue y = numericOf(k.opB);
  if (!popNumber(k)) return;
  const NumericValue x = numericOf(k.opB);
  NumericValue result;
  if (quickModulo(x, y, result) || moduloByOperators(k, x, y, result)) pushNumeric(k, result);
}

// On equality the first operand wins; a text that is no number stays a
// reference to where it came from.
void opMaximum(Kernel& k) {
  extreme(k, +1);
}
void opMinimum(Kernel& k) {
  extreme(k, -1);
}

// condition, a, b -> a when the condition holds, else b, both unconverted.
void opChoose(Kernel& k) {
  if (!popValue(k, false)) return;
  const Operand b = k.opB;
  if (!popValue(k, false)) return;
  const Operand a = k.opB;
  bool condition = false;
  if (!popTruth(k, condition)) return;
  pushOperand(k, condition ? a : b);
}

void opBitAnd(Kernel& k) {
  bitwise(k, [](uint32_t a, uint32_t b) { return a & b; });
}
void opBitOr(Kernel& k) {
  bitwise(k, [](uint32_t a, uint32_t b) { return a | b; });
}
void opBitXor(Kernel& k) {
  bitwise(k, [](uint32_t a, uint32_t b) { return a ^ b; });
}
void opBitNot(Kernel& k) {
  uint32_t a = 0;
  if (popUnsignedLong(k, a)) pushUnsignedLong(k, ~a);
}

}  // namespace qv
