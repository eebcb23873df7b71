// The fuzzer's bytes choose a random program (numbers at the edges, missing
// and string variables, arrays, loops, GOSUBs, trapped errors, PEEKs of the
// variable area); the fast engine and the plain handler-per-opcode path must
// leave the same screen, variable area and interpreter state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/differential/engine_compare.h"
#include "tests/differential/random_program.h"
#include "tools/lib/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  qv::test::Choices choices([&]() -> uint8_t { return at < size ? data[at++] : 0; });
  const std::string source = qv::test::RandomProgram(choices).make();
  const qv::AsmOutput out = qv::assemble(source, "random");
  if (!out.errors.empty()) {
    std::fprintf(stderr, "%s\n%s", out.errors.front().text().c_str(), source.c_str());
    std::abort();
  }
  const std::vector<uint8_t> body(out.program.begin() + 6, out.program.end());
  const std::string difference = qv::test::compareEngines(body);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n%s", difference.c_str(), source.c_str());
    std::abort();
  }
  return 0;
}
