// The kernel's process entry: the resident kernel's start-up registers it
// (from the executable's main) and the hosts start it as a DOS process.
#pragma once

#include "kernel/platform/machine.h"

namespace qv {

void registerKernelEntry(ProcessMain entry);
// Empty until registered: the hosts then run the foreground alone.
const ProcessMain& kernelEntry();

}  // namespace qv
