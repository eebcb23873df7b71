// Expressions inside running programs, in both editions: the operators reach
// their handlers through the dispatch table and their results are stored.
#include "tests/unit/core/core_fixture.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {
namespace {

// CoreTest supplies the kernel and run(); the shared readBack then fetches a variable's value with
// its kind, so a result of the right size but the wrong kind fails.
class ExpressionProgram : public CoreTest {
 protected:
  Value read(uint8_t number) { return readBack(k, number); }
};

TEST_F(ExpressionProgram, OperatorsComputeAndStore) {
  // Each target is pushed before its operands, so it lies beneath the result when assignStatement
  // runs.
  run(R"(
.var SUM 0
.var QUOTIENT 1
.var GREATER 2
.var TOTAL 3
.var NEGATIVE 4
.var TRUTH 5
.var POWER 6
    push SUM, 32767, 1
    add
    assignStatement
    push QUOTIENT, 7, 2
    divide
    assignStatement
    push GREATER, "10", "9"
    isGreater
    assignStatement
    push TOTAL, 5
    assignStatement
    push TOTAL, 181
    MULTIPLY_ASSIGN
    push NEGATIVE, -32768
    negate
    assignStatement
    push TRUTH, "0"
    logicalNot
    push 3, "x"
    logicalAnd
    logicalAnd
    assignStatement
    push POWER, 2, 3
    power
    push 1
    subtract
    assignStatement
    END
)");
  ASSERT_EQ(k.errorCode, 0);
  // 32767 + 1 does not fit a 16-bit integer, so the sum becomes a real.
  EXPECT_EQ(read(0), R(32768));
  EXPECT_EQ(read(1), R(3.5));
  // Numeric texts compare as numbers: as plain text "10" would sort before "9".
  EXPECT_EQ(read(2), I(1));
  // 5 * 181 = 905 still fits, so the result stays an integer.
  EXPECT_EQ(read(3), I(905));
  EXPECT_EQ(read(4), R(32768));
  EXPECT_EQ(read(5), I(1));
  // 2 to the power 3 is a real even for integer operands, and subtracting 1 keeps it one.
  EXPECT_EQ(read(6), R(7));
}

TEST_F(ExpressionProgram, ArithmeticErrorsStopTheProgram) {
  // The last case has no arithmetic overflow of its own: the text 1E400 already exceeds a double
  // when it is converted.
  const struct {
    const char* expression;
    uint16_t error;
  } cases[] = {
      {"push 1, 0\n divide", 9},
      {"push 0, 0\n power", 10},
      {"push 10, 400\n power", 11},
      {"push \"12a\", 1\n add", 7},
      {"push 1e308, 1e308\n multiply", 11},
      {"push \"1E400\"\n negate", 11},
  };
  for (const auto& c : cases) {
    run(std::string(".var X 0\n push X\n ") + c.expression + "\n assignStatement\n END\n");
    EXPECT_EQ(k.errorCode, c.error) << c.expression;
  }
}

}  // namespace
}  // namespace qv::test
