// The compound assignments (+=, -=, *=, /=, ^=): the program pushes the
// destination reference, then the right operand. The arithmetic operator pops
// both, reading the left operand from the destination, and the result is stored
// back into the variable or element it was read from, as assign stores a number.
#include "kernel/core/arithmetic.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

void compoundAssignment(Kernel& k, Arithmetic op) {
  NumericValue result;
  if (!arithmetic(k, op, result)) return;
  // The left operand must have come from a reference cell.
  if (k.opB.variable >= kVariableCount) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }
  const auto number = static_cast<uint8_t>(k.opB.variable);
  const int16_t index = k.opB.index;
  if (result.isInteger)
    storeInteger(k, number, index, result.integer);
  else
    storeReal(k, number, index, result.real);
}

}  // namespace

void opAddAssign(Kernel& k) {
  compoundAssignment(k, Arithmetic::Add);
}
void opSubtractAssign(Kernel& k) {
  compoundAssignment(k, Arithmetic::Subtract);
}
void opMultiplyAssign(Kernel& k) {
  compoundAssignment(k, Arithmetic::Multiply);
}
void opDivideAssign(Kernel& k) {
  compoundAssignment(k, Arithmetic::Divide);
}
void opPowerAssign(Kernel& k) {
  compoundAssignment(k, Arithmetic::Power);
}

}  // namespace qv
