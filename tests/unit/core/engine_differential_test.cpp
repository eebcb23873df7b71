// Random programs run on the fast engine and on the plain handler-per-opcode
// path must leave the same screen, variable area and interpreter state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/differential/engine_compare.h"
#include "tests/differential/random_program.h"
#include "tools/lib/assembler.h"

namespace qv::test {
namespace {

// QV_DIFFERENTIAL_PROGRAMS=N runs N programs instead of the test command's
// few hundred, QV_DIFFERENTIAL_SEED another sequence of them.
int fromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : otherwise;
}

TEST(EngineDifferential, RandomProgramsLeaveTheSameBytes) {
  std::mt19937 random(static_cast<uint32_t>(fromEnvironment("QV_DIFFERENTIAL_SEED", 20261225)));
  Choices choices([&] { return static_cast<uint8_t>(random()); });
  const int programs = fromEnvironment("QV_DIFFERENTIAL_PROGRAMS", 400);
  for (int n = 0; n < programs; ++n) {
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
