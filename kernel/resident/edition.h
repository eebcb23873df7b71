// What this executable was built as: the full kernel or the small one (built
// with QV_SMALL_EDITION=1), and the configuration its block holds.
#pragma once

#include "kernel/core/config.h"
#include "kernel/kernel.h"

namespace qv {

Edition builtEdition();

// The configuration fields as the executable's configuration block holds them
// now: a plain kernel's values, or those the linker wrote into a linked copy.
KernelConfig builtConfig();

}  // namespace qv
