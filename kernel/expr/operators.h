// The arithmetic operators beyond what core calls (kernel/core/arithmetic.h):
// shared by their opcodes and the numeric functions.
#pragma once

#include "kernel/core/arithmetic.h"

namespace qv {

struct Kernel;

// left `op` right on two numbers already popped, with the same result kinds
// and errors.
bool arithmeticOn(Kernel& k, Arithmetic op, const NumericValue& left, const NumericValue& right,
                  NumericValue& result);

bool pushNumeric(Kernel& k, const NumericValue& value);

}  // namespace qv
