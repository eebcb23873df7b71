// Helpers of the numeric functions shared with FMT().
#pragma once

#include <cstdint>

#include "kernel/expr/operators.h"

namespace qv {

struct Kernel;

// x MOD y: x - floor(x / y) * y, computed by the arithmetic operators so that
// every result kind and error is theirs.
bool moduloByOperators(Kernel& k, const NumericValue& x, const NumericValue& y,
                       NumericValue& result);

// The most decimals roundTo honours; more count as this many.
inline constexpr uint16_t kMaxRoundDecimals = 306;

// x rounded to `decimals` decimals, halves away from zero: trunc(x * s + h) / s
// with s = 10^decimals (exact below 7 decimals, the power function from 7 on)
// and h = 0.5 carrying the sign bit of x. A product beyond the double range:
// error 11 "Overflow".
bool roundToDecimals(Kernel& k, double x, uint16_t decimals, double& out);

}  // namespace qv
