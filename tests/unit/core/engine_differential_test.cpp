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

// Cells of 3 (integer), 9 (real) and 2 (reference) bytes up to the 289-byte
// capacity and one past it, the last push alone and fused with an operator;
// or a whole statement, entered by a jump, run over the cells left below it
// (its operators' results among them).
TEST(EngineDifferential, TheValueStackTakesExactly289Bytes) {
  struct Case {
    int integers, reals, references;
    std::string last;  // pushed last
    uint16_t error;
  };
  const Case cases[] = {
      {95, 0, 2, "", 0},
      {95, 0, 2, "push 1", 6},
      {0, 31, 5, "", 0},
      {0, 31, 5, "push N", 6},
      {0, 32, 0, "", 0},
      {0, 32, 0, "push 1", 6},
      {95, 0, 0, "push N, 7\nadd", 6},
      {94, 0, 0, "push N, 7\nadd", 0},
      {94, 0, 0, "push N\npushElement A", 0},
      {95, 0, 0, "push N\npushElement A", 6},
      {94, 0, 0, "GOTO s\ns:\npush N, 7\nADD_ASSIGN", 0},
      {95, 0, 0, "GOTO s\ns:\npush N, 7\nADD_ASSIGN", 6},
      {94, 0, 0, "GOTO s\ns:\npush N\npush N, 7\nadd\nassignStatement", 0},
      {95, 0, 0, "GOTO s\ns:\npush N\npush N, 7\nadd\nassignStatement", 6},
      {0, 30, 0, "GOTO s\ns:\npush N\npush N, 0.5\nadd\nassignStatement", 0},
      {0, 31, 0, "GOTO s\ns:\npush N\npush N, 0.5\nadd\nassignStatement", 6},
      // N = (N + N) * (N + N): the first sum's cell stays below the second's operands.
      {93, 0, 0, "GOTO s\ns:\npush N\npush N, N\nadd\npush N, N\nadd\nmultiply\nassignStatement",
       0},
      {94, 0, 0, "GOTO s\ns:\npush N\npush N, N\nadd\npush N, N\nadd\nmultiply\nassignStatement",
       6},
      {93, 0, 0, "GOTO s\ns:\npush N\npush N, N\nisLess\npush N, N\nmodulo\nadd\nassignStatement",
       0},
      {94, 0, 0, "GOTO s\ns:\npush N\npush N, N\nisLess\npush N, N\nmodulo\nadd\nassignStatement",
       6},
      {2, 30, 0,
       "GOTO s\ns:\npush N, 0.5\nmultiply\npush N, N\nsubtract\nisLess\nJUMP_IF_TRUE t\nt:", 0},
      {2, 30, 1,
       "GOTO s\ns:\npush N, 0.5\nmultiply\npush N, N\nsubtract\nisLess\nJUMP_IF_TRUE t\nt:", 6},
  };
  for (const Case& c : cases) {
    std::string source = ".var N 0\n.var A 1\npush N, 1\nassignStatement\n";
    for (int i = 0; i < c.integers; ++i) source += "push 1000\n";
    for (int i = 0; i < c.reals; ++i) source += "push 0.5\n";
    for (int i = 0; i < c.references; ++i) source += "push N\n";
    source += c.last + "\nEND\n";
    const AsmOutput out = assemble(source, "stack");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().text();
    const std::vector<uint8_t> body(out.program.begin() + 6, out.program.end());
    EXPECT_EQ(compareEngines(body), "") << source;
    EXPECT_EQ(runOnEngine(body, false, 5000, false).state.substr(0, 8),
              "error " + std::to_string(c.error) + " ")
        << c.integers << " integers, " << c.reals << " reals, " << c.references
        << " references, then " << c.last;
  }
}

}  // namespace
}  // namespace qv::test
