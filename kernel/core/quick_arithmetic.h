// The operators' arithmetic on two numbers already read, where no error is
// possible: each gives the operator's result kind and value, or false with
// nothing computed for the operands on which the operator itself must run
// (a division by zero, a real result beyond the double range). The fast
// engine and the operators share them.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel/core/arithmetic.h"

namespace qv {

[[gnu::always_inline]] inline double realOf(const NumericValue& v) {
  return v.isInteger ? v.integer : v.real;
}

// The largest whole number not above x: an integer when strictly inside the
// 16-bit range, so floor(-32768.0) stays the real.
[[gnu::always_inline]] inline NumericValue floorOf(const NumericValue& x) {
  if (x.isInteger) return x;
  double t = 0.0;
  if (std::fabs(x.real) < 0x1p52) {
    // Truncated by a conversion, with no call: below 2^52 it is exact, and
    // the sign of a zero it loses ends as the integer 0 either way.
    t = static_cast<double>(static_cast<int64_t>(x.real));
    if (x.real < t) t -= 1;
  } else {
    t = std::trunc(x.real);
    if (x.real < 0 && x.real - t != 0) t -= 1;
  }
  if (t > -32768.0 && t < 32768.0) return {true, static_cast<int16_t>(t), 0.0};
  return {false, 0, t};
}

// x MOD y: the result of the operators' x - floor(x / y) * y, for operands
// where nothing can fail.
[[gnu::always_inline]] inline bool quickModulo(const NumericValue& x, const NumericValue& y,
                                               NumericValue& result) {
  if (x.isInteger && y.isInteger) {
    const int32_t a = x.integer;
    const int32_t b = y.integer;
    if (b == 0 || (a == INT16_MIN && b == -1)) return false;
    if (a % b == 0) {
      result = {true, 0, 0.0};
      return true;
    }
    // The floored quotient fits 16 bits; the product may not, and then the
    // difference is a real.
    const int32_t q = a / b - ((a < 0) != (b < 0) ? 1 : 0);
    const int32_t p = q * b;
    if (p >= INT16_MIN && p <= INT16_MAX)
      result = {true, static_cast<int16_t>(a - p), 0.0};
    else
      result = {false, 0, static_cast<double>(a - p)};
    return true;
  }
  const double a = x.isInteger ? x.integer : x.real;
  const double b = y.isInteger ? y.integer : y.real;
  if (b == 0.0) return false;
  const double q = a / b;
  if (!std::isfinite(q)) return false;
  const NumericValue t = floorOf({false, 0, q});
  double p = 0.0;
  if (t.isInteger && y.isInteger) {
    p = static_cast<double>(int32_t{t.integer} * y.integer);  // an integer 0 has no sign
  } else {
    p = (t.isInteger ? t.integer : t.real) * b;
    if (!std::isfinite(p)) return false;
  }
  const double r = a - p;
  if (!std::isfinite(r)) return false;
  result = {false, 0, r};
  return true;
}

// left op right for add, subtract, multiply and divide with the operators'
// result kinds, when no error is possible; false leaves it to the handler.
[[gnu::always_inline]] inline bool quickArithmetic(Arithmetic op, const NumericValue& l,
                                                   const NumericValue& r, NumericValue& out) {
  if (l.isInteger && r.isInteger) {
    const int32_t a = l.integer, b = r.integer;
    int32_t n = 0;
    switch (op) {
      case Arithmetic::Add: n = a + b; break;
      case Arithmetic::Subtract: n = a - b; break;
      case Arithmetic::Multiply: n = a * b; break;
      case Arithmetic::Divide:
        if (b == 0 || (a == INT16_MIN && b == -1)) return false;
        if (a % b != 0) {
          out = {false, 0, static_cast<double>(a) / b};
          return true;
        }
        n = a / b;
        break;
      default: return false;
    }
    if (n >= INT16_MIN && n <= INT16_MAX) {
      out = {true, static_cast<int16_t>(n), 0.0};
    } else {
      out = {false, 0, static_cast<double>(n)};
    }
    return true;
  }
  const double a = realOf(l), b = realOf(r);
  double x = 0.0;
  switch (op) {
    case Arithmetic::Add: x = a + b; break;
    case Arithmetic::Subtract: x = a - b; break;
    case Arithmetic::Multiply: x = a * b; break;
    case Arithmetic::Divide:
      if (b == 0.0) return false;
      x = a / b;
      break;
    default: return false;
  }
  if (!std::isfinite(x)) return false;
  out = {false, 0, x};
  return true;
}

// -1, 0, +1 as l is below, equal to or above r, as compareValues orders numbers.
[[gnu::always_inline]] inline int compareNumbers(const NumericValue& l, const NumericValue& r) {
  if (l.isInteger && r.isInteger) return (l.integer > r.integer) - (l.integer < r.integer);
  const double a = realOf(l), b = realOf(r);
  return (a > b) - (a < b);
}

}  // namespace qv
