// Comparisons and the logical operators. Both yield the integers 1 and 0.
#include "kernel/core/dispatch.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// compareValues gives a negative, zero or positive order of left against right, and `test` turns
// it into the truth value. If the comparison fails, nothing is pushed.
template <typename Test>
void comparison(Kernel& k, Test test) {
  int c = 0;
  if (compareValues(k, c)) pushInteger(k, test(c) ? 1 : 0);
}

// Pops two truth values, the right one first.
bool popTruths(Kernel& k, bool& left, bool& right) {
  // The right operand lies on top of the stack, so it must be popped first; if that fails, the
  // left one is not popped.
  return popTruth(k, right) && popTruth(k, left);
}

}  // namespace

void opIsEqual(Kernel& k) {
  comparison(k, [](int c) { return c == 0; });
}
void opIsNotEqual(Kernel& k) {
  comparison(k, [](int c) { return c != 0; });
}
void opIsLess(Kernel& k) {
  comparison(k, [](int c) { return c < 0; });
}
void opIsGreater(Kernel& k) {
  comparison(k, [](int c) { return c > 0; });
}
void opIsLessOrEqual(Kernel& k) {
  comparison(k, [](int c) { return c <= 0; });
}
void opIsGreaterOrEqual(Kernel& k) {
  comparison(k, [](int c) { return c >= 0; });
}

// Both operands are popped and converted before either is tested, so a failing right operand fails
// the operation even when the left is false.
void opLogicalAnd(Kernel& k) {
  bool left = false, right = false;
  if (popTruths(k, left, right)) pushInteger(k, left && right ? 1 : 0);
}

void opLogicalOr(Kernel& k) {
  bool left = false, right = false;
  if (popTruths(k, left, right)) pushInteger(k, left || right ? 1 : 0);
}

void opLogicalNot(Kernel& k) {
  bool value = false;
  if (popTruth(k, value)) pushInteger(k, value ? 0 : 1);
}

}  // namespace qv
