// The check behind the warning "X is read before anything is assigned to it":
// over the generated code, which variables some path from the start has
// assigned at each point, and the reads where none has.
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"

namespace qv::basic {

// The code generator's lines carry notes the assembler never sees:
//   @set N     variable N is assigned here
//   @get N K   variable N is read here, by the K-th entry of `reads`
// A warning suggests the nearest of `assignedNames`, as a misspelling.
void warnReadsBeforeAssignment(const std::vector<std::string>& lines, int commonCount,
                               const std::vector<const Token*>& reads,
                               const std::vector<std::string>& assignedNames,
                               Diagnostics& diagnostics);

}  // namespace qv::basic
