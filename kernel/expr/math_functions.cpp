// The standard math functions and pi. Failures of the math library map to the
// run-time errors: a domain error or a pole is error 10 "Invalid operation",
// an overflow or a total loss of significance error 11 "Overflow". An
// underflowing exponential is not reported: it gives zero or a denormal.
#include <cmath>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// From this magnitude on an argument of sine, cosine or tangent has lost every
// significant digit of its angle: the library reports a total loss.
constexpr double kTotalLossArgument = 9223372036854775808.0;  // 2^63

enum class Domain { Any, Positive, NotNegative, UnitInterval, Angle };

// Pops x (an integer becomes the equal real), checks it against the domain,
// applies f and pushes the real result.
void applyMathFunction(Kernel& k, double (*f)(double), Domain domain) {
  if (!popValue(k, true)) return;
  const Operand& b = k.opB;
  if (b.kind == kKindString) {
    fail(k, err::kNonNumeric);
    return;
  }
  const double x = b.kind == kKindInteger ? b.integer : b.real;
  switch (domain) {
    case Domain::Any: break;
    case Domain::Positive:
      if (!(x > 0)) return void(fail(k, err::kInvalidOperation));
      break;
    case Domain::NotNegative:
      if (x < 0) return void(fail(k, err::kInvalidOperation));
      break;
    case Domain::UnitInterval:
      if (!(x >= -1 && x <= 1)) return void(fail(k, err::kInvalidOperation));
      break;
    case Domain::Angle:
      if (std::fabs(x) >= kTotalLossArgument) return void(fail(k, err::kOverflow));
      break;
  }
  const double y = f(x);
  if (std::isnan(y)) return void(fail(k, err::kInvalidOperation));
  if (std::isinf(y)) return void(fail(k, err::kOverflow));
  pushReal(k, y);
}

}  // namespace

void opArcCosine(Kernel& k) {
  applyMathFunction(k, std::acos, Domain::UnitInterval);
}
void opArcSine(Kernel& k) {
  applyMathFunction(k, std::asin, Domain::UnitInterval);
}
void opArcTangent(Kernel& k) {
  applyMathFunction(k, std::atan, Domain::Any);
}
void opCosine(Kernel& k) {
  applyMathFunction(k, std::cos, Domain::Angle);
}
void opSine(Kernel& k) {
  applyMathFunction(k, std::sin, Domain::Angle);
}
void opTangent(Kernel& k) {
  applyMathFunction(k, std::tan, Domain::Angle);
}
void opExponential(Kernel& k) {
  applyMathFunction(k, std::exp, Domain::Any);
}
void opNaturalLog(Kernel& k) {
  applyMathFunction(k, std::log, Domain::Positive);
}
void opSquareRoot(Kernel& k) {
  applyMathFunction(k, std::sqrt, Domain::NotNegative);
}

// The double nearest to pi: bytes 18 2D 44 54 FB 21 09 40.
void opPi(Kernel& k) {
  pushReal(k, 3.141592653589793);
}

}  // namespace qv
