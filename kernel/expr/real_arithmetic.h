// Guarding real arithmetic. Every real operation checks its result instead of
// trapping: an infinite result is error 11 "Overflow", a NaN error 10 "Invalid
// operation". Division by zero is caught before dividing (error 9). Underflow
// and inexact results are not errors: they give zero or a denormal number.
#pragma once

#include <cmath>

namespace qv {

struct Kernel;

// The failure of checkReal, out of line: error 10 for a NaN, else 11.
bool failReal(Kernel& k, double x);

// Fails with error 11 for an infinite x and error 10 for a NaN.
inline bool checkReal(Kernel& k, double x) {
  return std::isfinite(x) || failReal(k, x);
}

// The real operations of the arithmetic operators, each checked as above,
// in line since every numeric loop runs through them. `out` is written only
// on success.
inline bool realChecked(Kernel& k, double result, double& out) {
  if (!checkReal(k, result)) return false;
  out = result;
  return true;
}
inline bool realAdd(Kernel& k, double left, double right, double& out) {
  return realChecked(k, left + right, out);
}
inline bool realSubtract(Kernel& k, double left, double right, double& out) {
  return realChecked(k, left - right, out);
}
inline bool realMultiply(Kernel& k, double left, double right, double& out) {
  return realChecked(k, left * right, out);
}
// Error 9 "Division by zero" for a right operand equal to 0.0.
bool failDivisionByZero(Kernel& k);
inline bool realDivide(Kernel& k, double left, double right, double& out) {
  if (right == 0.0) return failDivisionByZero(k);
  return realChecked(k, left / right, out);
}
// left raised to right. Error 10 for 0 ^ 0, 0 to a negative power and a
// negative base with a fractional exponent; error 11 beyond the double range.
bool realPower(Kernel& k, double left, double right, double& out);

}  // namespace qv
