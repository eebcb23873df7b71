// The statements that assign values or change variables as a whole: assignment
// (0x29 and 0x86), DIM (0x9F), ERASE (0x9E) and CLEAR (0x96). Their opcode
// handlers are declared in dispatch.h.
#pragma once

#include "kernel/kernel.h"

namespace qv {

// Pops the value and, below it, the reference to the destination, and stores the
// value there: numbers by value, a string held in a temporary by taking over its
// data, any other string by copying it.
bool assign(Kernel& k);

}  // namespace qv
