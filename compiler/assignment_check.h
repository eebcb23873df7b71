// The check behind the warning "X is read before anything is assigned to it":
// over the generated code, which variables some path from the start has
// assigned at each point, and the reads where none has.
#pragma once

#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"

namespace qv::basic {

// The code generator's items carry notes the layout passes over: variable
// `number` is assigned here (site CodeGen::kAssignment), or read here by the
// site-th entry of `reads`. Where control goes comes from each opcode's
// controlFlow. A warning suggests the nearest of `assignedNames`, as a
// misspelling.
void warnReadsBeforeAssignment(const Code& code, int commonCount,
                               const std::vector<const Token*>& reads,
                               const std::vector<std::string>& assignedNames,
                               Diagnostics& diagnostics);

}  // namespace qv::basic
