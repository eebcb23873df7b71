#include "kernel/core/variable_statements.h"

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"

namespace qv {

namespace {

// Bytes of a cell by its type byte; 0 for a byte that is no cell type.
int cellSize(uint8_t type) {
  switch (type) {
    case kIntegerCell: return 3;
    case kRealCell: return 9;
    case kVariableCell: return 2;
    case kElementCell: return 5;
    default: return 0;
  }
}

bool isReference(uint8_t type) {
  return type == kVariableCell || type == kElementCell;
}

// The cell below the top one must be a reference: it is the destination.
bool destinationBelowTop(const Kernel& k) {
  const ValueStack& s = k.stack;
  if (s.sp < 1) return false;
  const int top = cellSize(s.bytes[s.sp - 1]);
  return top != 0 && s.sp >= top + 2 && isReference(s.bytes[s.sp - top - 1]);
}

}  // namespace

bool assign(Kernel& k) {
  if (!destinationBelowTop(k)) return fail(k, err::kInternalMemoryCorrupt);
  if (!popOperands(k, false, 2)) return false;
  const Operand& a = k.opA;
  const auto number = static_cast<uint8_t>(k.opB.variable);
  const int16_t index = k.opB.index;
  switch (a.kind) {
    case kKindInteger: return storeInteger(k, number, index, a.integer);
    case kKindReal: return storeReal(k, number, index, a.real);
    default: break;
  }
  if (a.variable >= kVariableCount) return fail(k, err::kInternalMemoryCorrupt);
  if (a.variable >= kFirstTemporary)
    return adoptTemporary(k, number, index, static_cast<uint8_t>(a.variable));
  uint16_t source = a.stringAddress;
  if (ensureFree(k, a.stringLength)) {
    VariableValue value;
    if (!readValue(k, static_cast<uint8_t>(a.variable), a.index, value)) return false;
    source = value.address;
  }
  return copyString(k, number, index, source, a.stringLength);
}

// 0x29 and 0x86: reference, value -> (empty)
void opAssign(Kernel& k) {
  assign(k);
}

// 0x9F: variable reference, upper bound -> (empty). The reference stays on the
// stack while the array is dimensioned.
void opDIM(Kernel& k) {
  uint16_t bound = 0;
  if (!popCount(k, bound)) return;
  ValueStack& s = k.stack;
  if (s.sp < 2 || !isReference(s.bytes[s.sp - 1])) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }
  const int size = cellSize(s.bytes[s.sp - 1]);
  if (s.sp < size || !dimensionArray(k, s.bytes[s.sp - 2], bound)) return;
  s.sp = static_cast<uint16_t>(s.sp - size);
}

// 0x9E <variable>: the array's elements are released and it becomes undimensioned.
void opERASE(Kernel& k) {
  eraseArray(k, fetchByte(k));
}

// 0x96: every variable emptied, arrays keep their bounds.
void opCLEAR(Kernel& k) {
  if (!k.program.keepMode) clearVariables(k, true);
}

}  // namespace qv
