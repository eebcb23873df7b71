// Helpers shared by the files of the resident machinery.
#pragma once

#include <cstdint>

#include "kernel/platform/contexts.h"
#include "kernel/platform/memory.h"

namespace qv {

struct Kernel;

// The address of one of the kernel's handler entries.
FarPtr kernelEntry(const Kernel& k, uint16_t offset);
void removeHandlers(Kernel& k);

// The pop-up steps of activate, with `foreground` as the context the next
// pop-down returns to; the caller then runs the kernel.
void activateFrom(Kernel& k, ContextId foreground);

}  // namespace qv
