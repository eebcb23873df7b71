// Random programs run on the fast engine and on the plain handler-per-opcode
// path must leave the same screen, variable area and interpreter state.
#include <gtest/gtest.h>

#include <random>

#include "tests/differential/engine_compare.h"
#include "tests/differential/random_program.h"
#include "tools/lib/assembler.h"

namespace qv::test {
namespace {

TEST(EngineDifferential, RandomProgramsLeaveTheSameBytes) {
  std::mt19937 random(20261225);
  Choices choices([&] { return static_cast<uint8_t>(random()); });
  for (int n = 0; n < 400; ++n) {
    const std::string source = RandomProgram(choices).make();
    const AsmOutput out = assemble(source, "random");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().text() << "\n" << source;
    const std::vector<uint8_t> body(out.program.begin() + 6, out.program.end());
    const std::string difference = compareEngines(body);
    ASSERT_EQ(difference, "") << "program " << n << ":\n" << source;
  }
}

}  // namespace
}  // namespace qv::test
