// The dispatch tables of the two editions, made from opcodes.def.
#pragma once

#include <array>

#include "kernel/core/opcode_info.h"
#include "kernel/kernel.h"

namespace qv {

using Handler = void (*)(Kernel&);

// Every opcode's handler, declared here for the tables; each is defined in the
// folder of its subsystem.
#define QV_OP(code, mnemonic, operands, handler, small) void handler(Kernel&);
#include "kernel/core/opcodes.def"
#undef QV_OP

// Raises error 12 "Operation not available in small version".
void opNotInSmallEdition(Kernel& k);

const std::array<Handler, kOpcodeCount>& dispatchTable(Edition edition);

}  // namespace qv
