#include "kernel/core/dispatch.h"

namespace qv {

namespace {

constexpr uint8_t kErrorInternal = 5;     // "Internal memory corrupt"
constexpr uint8_t kErrorNotInSmall = 12;  // "Operation not available in small version"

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

// An opcode whose subsystem is not built yet.
void opPending(Kernel& k) {
  k.errorCode = kErrorInternal;
}

void opNothing(Kernel&) {}

void opNotInSmallEdition(Kernel& k) {
  k.errorCode = kErrorNotInSmall;
}

const std::array<Handler, kOpcodeCount>& dispatchTable(Edition edition) {
  return edition == Edition::Small ? kSmallTable : kFullTable;
}

}  // namespace qv
