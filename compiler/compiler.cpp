// The compiler's entry: the parser's instruction list, its text form, and
// the layout into the program file.
#include "compiler/compiler.h"

#include <algorithm>

#include "compiler/lexer.h"
#include "compiler/parser.h"
#include "tools/lib/layout.h"

namespace qv::basic {

CompileResult compile(std::string_view source, const CompileOptions& options) {
  CompileResult result;
  Parser parser(source, result.diagnostics, ParseOptions{options.lineNumbers});
  parser.program();
  result.diagnostics.sortByPlace();
  const HeaderFields header{.common = static_cast<uint8_t>(parser.commonCount())};
  result.assembly = instructionText(parser.code().items(), header);
  if (result.diagnostics.hasErrors()) return result;
  ProgramLayout out = layOut(parser.code().items(), header);
  if (!out.ok()) {
    // A body beyond the 16-bit addresses is the one error the layout can find;
    // anything else would be a fault of the compiler, reported as such.
    int lastLine = 1;
    for (char c : source) lastLine += c == '\n';
    if (!source.empty() && source.back() == '\n') --lastLine;
    auto tooLarge = std::find_if(out.errors.begin(), out.errors.end(), [](const LayoutError& e) {
      return e.fault == LayoutFault::BodyTooLarge;
    });
    if (tooLarge != out.errors.end())
      result.diagnostics.error({lastLine, 1}, "the program is too large: " + tooLarge->message());
    else
      for (const auto& e : out.errors)
        result.diagnostics.error({lastLine, 1}, "internal compiler error: " + e.message());
    return result;
  }
  result.program = std::move(out.program);
  return result;
}

}  // namespace qv::basic
