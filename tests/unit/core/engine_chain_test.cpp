// Programs that CHAIN to each other on one kernel: the same bytes at the same
// offsets but for a constant, in a loop the fast engine runs as one, so a
// program runs its own bytes and not those of the program before it.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

class EngineChain : public ServicesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EngineChain, EachProgramRunsItsOwnBytes) {
  k.interp.plainDispatch = GetParam();
  // P counts the runs; X and Y sum the loop's results of ONE and TWO.
  const std::string source = R"(
    .common 3
    .var P 0
    .var X 1
    .var Y 2
    .var S 3
    .var I 4
        push S, 1
        assignStatement
        FOR I = 1 TO 50
          push S
          push S, CONSTANT
          add
          assignStatement
        NEXT
        push SUM
        push S
        ADD_ASSIGN
        push P, 1
        ADD_ASSIGN
        push P, 4
        isLess
        JUMP_IF_FALSE done
        push "NEXT"
        CHAIN_KEEPING
    done:
        END
  )";
  auto program = [&](const char* constant, const char* sum, const char* next) {
    std::string s = source;
    s.replace(s.find("CONSTANT"), 8, constant);
    s.replace(s.find("SUM"), 3, sum);
    s.replace(s.find("NEXT\""), 4, next);
    return s;
  };
  const std::vector<uint8_t> one = programFile(program("17", "X", "two"));
  const std::vector<uint8_t> two = programFile(program("99", "Y", "one"));
  ASSERT_EQ(one.size(), two.size());
  writeHost("ONE.$QV", std::string(one.begin(), one.end()));
  writeHost("TWO.$QV", std::string(two.begin(), two.end()));
  // ONE, TWO, ONE, TWO: S is 1 + 50 x 17 in ONE, 1 + 50 x 99 in TWO.
  runFile(programFile(R"(
    .common 3
        push #0, 0
        assignStatement
        push #1, 0
        assignStatement
        push #2, 0
        assignStatement
        push "one"
        CHAIN_KEEPING
  )"));
  EXPECT_EQ(number(0), 4);
  EXPECT_EQ(number(1), 2 * 851);
  EXPECT_EQ(number(2), 2 * 4951);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineChain, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Plain" : "Fast"; });

}  // namespace
}  // namespace qv::test
