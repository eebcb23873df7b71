// Guarding real arithmetic. Every real operation checks its result instead of
// trapping: an infinite result is error 11 "Overflow", a NaN error 10 "Invalid
// operation". Division by zero is caught before dividing (error 9). Underflow
// and inexact results are not errors: they give zero or a denormal number.
#pragma once

namespace qv {

struct Kernel;

// Fails with error 11 for an infinite x and error 10 for a NaN.
bool checkReal(Kernel& k, double x);

// The real operations of the arithmetic operators, each checked as above.
// `out` is written only on success.
bool realAdd(Kernel& k, double left, double right, double& out);
bool realSubtract(Kernel& k, double left, double right, double& out);
bool realMultiply(Kernel& k, double left, double right, double& out);
// Error 9 "Division by zero" for a right operand equal to 0.0.
bool realDivide(Kernel& k, double left, double right, double& out);
// left raised to right. Error 10 for 0 ^ 0, 0 to a negative power and a
// negative base with a fractional exponent; error 11 beyond the double range.
bool realPower(Kernel& k, double left, double right, double& out);

}  // namespace qv
