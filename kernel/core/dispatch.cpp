/*
 * Builds one handler table per edition from opcodes.def, so an opcode the small edition lacks
 * raises error 12 through an ordinary table call.
 */
#include "kernel/core/dispatch.h"

#include "kernel/core/errors.h"

namespace qv {

namespace {

// The code column is not used, so rows must stand in opcode order.
const std::array<Handler, kOpcodeCount> kFullTable = {
#define QV_OP(code, mnemonic, operands, handler, small) &handler,
#include "kernel/core/opcodes.def"
#undef QV_OP
};

const std::array<Handler, kOpcodeCount> kSmallTable = {
#define QV_OP(code, mnemonic, operands, handler, small) (small ? &opNotInSmallEdition : &handler),
#include "kernel/core/opcodes.def"
#undef QV_OP
};

}  // namespace

void opNothing(Kernel&) {}

void opNotInSmallEdition(Kernel& k) {
  k.errorCode = err::kNotInSmallEdition;
}

const std::array<Handler, kOpcodeCount>& dispatchTable(Edition edition) {
  return edition == Edition::Small ? kSmallTable : kFullTable;
}

}  // namespace qv
