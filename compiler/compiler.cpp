#include "compiler/compiler.h"

#include "compiler/lexer.h"
#include "compiler/parser.h"
#include "tools/lib/assembler.h"

namespace qv::basic {

CompileResult compile(std::string_view source, const CompileOptions& options) {
  CompileResult result;
  Parser parser(tokenize(source, result.diagnostics), result.diagnostics,
                ParseOptions{options.lineNumbers});
  parser.program();
  result.diagnostics.sortByPlace();
  result.assembly = parser.code().text(parser.commonCount());
  if (result.diagnostics.hasErrors()) return result;
  AsmOutput out = assemble(result.assembly, "<generated>");
  if (!out.ok()) {
    // Only a program too large for 16-bit addresses gets here; anything else
    // is a fault of the compiler, reported as such rather than written.
    int lines = 1;
    for (char c : source) lines += c == '\n';
    for (const auto& e : out.errors)
      result.diagnostics.error({lines, 1}, e.message.find("at most 65535") != std::string::npos
                                               ? "the program is too large: " + e.message
                                               : "internal compiler error: " + e.text());
    return result;
  }
  result.program = std::move(out.program);
  return result;
}

}  // namespace qv::basic
