// The edition this executable was built as: the full kernel, or the small one
// (built with QV_SMALL_EDITION=1).
#pragma once

#include "kernel/core/kernel.h"

namespace qv {

Edition builtEdition();

}  // namespace qv
