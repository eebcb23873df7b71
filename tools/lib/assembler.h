// The assembler: the byte code's text form to a compiled program file.
// The text form is described in docs/assembler.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct AsmDiagnostic {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct AsmOutput {
  std::vector<uint8_t> program;  // the whole file: header and body
  std::vector<AsmDiagnostic> errors;
  bool ok() const { return errors.empty(); }
};

AsmOutput assemble(std::string_view source, std::string_view fileName = "<input>");

}  // namespace qv
