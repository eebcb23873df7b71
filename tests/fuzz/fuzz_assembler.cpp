// Any text: the assembler reports errors or makes a program; it never crashes.
#include <cstdint>
#include <string_view>

#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::AsmOutput out = qv::assemble(std::string_view(reinterpret_cast<const char*>(data), size));
  if (out.ok()) (void)qv::disassemble(out.program);
  return 0;
}
