#include "kernel/core/real_arithmetic.h"

#include <cmath>
#include <limits>

#include "kernel/core/errors.h"
#include "kernel/kernel.h"

namespace qv {

bool checkReal(Kernel& k, double x) {
  if (std::isnan(x)) return fail(k, err::kInvalidOperation);
  if (std::isinf(x)) return fail(k, err::kOverflow);
  return true;
}

namespace {

bool checked(Kernel& k, double result, double& out) {
  if (!checkReal(k, result)) return false;
  out = result;
  return true;
}

}  // namespace

bool realAdd(Kernel& k, double left, double right, double& out) {
  return checked(k, left + right, out);
}

bool realSubtract(Kernel& k, double left, double right, double& out) {
  return checked(k, left - right, out);
}

bool realMultiply(Kernel& k, double left, double right, double& out) {
  return checked(k, left * right, out);
}

bool realDivide(Kernel& k, double left, double right, double& out) {
  if (right == 0.0) return fail(k, err::kDivisionByZero);
  return checked(k, left / right, out);
}

// The power function's own failures are mapped as for every math function: a
// domain error or a pole is error 10, an overflow error 11, and an underflow
// (a result that leaves the normal range although the base is not zero)
// error 11 as well.
bool realPower(Kernel& k, double left, double right, double& out) {
  if (right == 0.0) {
    if (left == 0.0) return fail(k, err::kInvalidOperation);
    out = 1.0;
    return true;
  }
  if (left == 0.0 && right < 0.0) return fail(k, err::kInvalidOperation);
  if (left < 0.0 && std::trunc(right) != right) return fail(k, err::kInvalidOperation);
  const double result = std::pow(left, right);
  if (!checkReal(k, result)) return false;
  if (left != 0.0 && std::fabs(result) < std::numeric_limits<double>::min())
    return fail(k, err::kOverflow);
  out = result;
  return true;
}

}  // namespace qv
