// Any bytes: the disassembly never crashes and always assembles back to them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  qv::AsmOutput again = qv::assemble(qv::disassemble(file), "fuzz");
  if (!again.ok() || again.program != file) std::abort();
  return 0;
}
