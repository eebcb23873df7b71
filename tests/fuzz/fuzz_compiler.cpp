// Any text: the compiler gives diagnostics or a program that the disassembler
// reads back and the assembler turns into the same bytes; it never crashes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compiler/compiler.h"
#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  qv::basic::CompileResult r = qv::basic::compile(source);
  if (!r.ok()) {
    if (r.diagnostics.all().empty() || !r.program.empty()) std::abort();
    return 0;
  }
  qv::AsmOutput again = qv::assemble(qv::disassemble(r.program));
  if (!again.ok() || again.program != r.program) std::abort();
  return 0;
}
