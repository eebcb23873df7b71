#include "compiler/compiler.h"

#include <algorithm>

#include "compiler/lexer.h"
#include "compiler/parser.h"
#include "tools/lib/assembler.h"

namespace qv::basic {

CompileResult compile(std::string_view source, const CompileOptions& options) {
  CompileResult result;
  Parser parser(source, result.diagnostics, ParseOptions{options.lineNumbers});
  parser.program();
  result.diagnostics.sortByPlace();
  result.assembly = parser.code().text(parser.commonCount());
  if (result.diagnostics.hasErrors()) return result;
  AsmOutput out = assemble(result.assembly, "<generated>");
  if (!out.ok()) {
    // A body beyond the 16-bit addresses is the one error the layout can find;
    // anything else would be a fault of the compiler, reported as such.
    int lastLine = 1;
    for (char c : source) lastLine += c == '\n';
    if (!source.empty() && source.back() == '\n') --lastLine;
    auto tooLarge = std::find_if(out.errors.begin(), out.errors.end(), [](const AsmDiagnostic& e) {
      return e.message.find("at most 65535") != std::string::npos;
    });
    if (tooLarge != out.errors.end())
      result.diagnostics.error({lastLine, 1}, "the program is too large: " + tooLarge->message);
    else
      for (const auto& e : out.errors)
        result.diagnostics.error({lastLine, 1}, "internal compiler error: " + e.text());
    return result;
  }
  result.program = std::move(out.program);
  return result;
}

}  // namespace qv::basic
