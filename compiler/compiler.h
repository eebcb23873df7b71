// The BASIC compiler as a library: source text in, a compiled program file
// (header and byte code) out, with every diagnostic of the source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"

namespace qv::basic {

struct CompileOptions {
  bool lineNumbers = true;  // each line sets the current line, for error reports and ERL
};

struct CompileResult {
  std::vector<uint8_t> program;  // empty when there are errors
  std::string assembly;          // the byte code's text form
  Diagnostics diagnostics;
  bool ok() const { return !diagnostics.hasErrors(); }
};

CompileResult compile(std::string_view source, const CompileOptions& options = {});

}  // namespace qv::basic
