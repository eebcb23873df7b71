/*
 * Calls the handlers of the arithmetic, comparison and logical operators directly, without a
 * dispatch table, on rows of operands. For binary operators, check resets the error and the stack,
 * pushes left and then right, runs the handler and compares first the error code and then the
 * popped result. The unary operators have loops of their own. The rows fix when a 16-bit integer
 * result turns into a real and which error a failure gives: 7 for a text that is no number, 9 for
 * a failed division, 10 for an invalid operation and 11 for overflow.
 */
#include <cmath>
#include <limits>

#include "kernel/core/dispatch.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {
namespace {

// Infinity minus infinity has no value at all, which sets error 10 apart from the overflow error
// 11.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct BinaryCase {
  Handler op;
  // Appears only in the failure trace; the handler pointer alone selects the operation.
  const char* name;
  Value left;
  Value right;
  Value result;  // when error is 0
  uint16_t error;
};

class Operators : public ExprTest {
 protected:
  // Resetting first keeps the rows independent, so a failed row cannot disturb the next. The
  // ASSERT leaves only this function, and the caller's loop goes on with the remaining rows.
  void check(const BinaryCase& c) {
    k.errorCode = 0;
    k.stack.clear();
    push(c.left);
    push(c.right);
    c.op(k);
    SCOPED_TRACE(::testing::Message() << c.left << " " << c.name << " " << c.right);
    ASSERT_EQ(k.errorCode, c.error);
    if (c.error == 0) {
      EXPECT_EQ(pop(), c.result);
      // Both operands must be gone; a handler that left one behind would still give the right
      // result on top.
      EXPECT_TRUE(k.stack.empty());
    }
  }
};

TEST_F(Operators, AddAndSubtractPromoteOnOverflow) {
  // Integers stay integers while the result fits: 32767 + 0 does, 32767 + 1 becomes the real
  // 32768. A numeric text counts as a real, so "12" + 1 is the real 13. An empty text or a
  // trailing space makes it no number, while "1E400" is a number too large and gives error 11.
  const BinaryCase cases[] = {
      {opAdd, "+", I(32767), I(1), R(32768), 0},
      {opSubtract, "-", I(-32768), I(1), R(-32769), 0},
      {opAdd, "+", I(32767), I(0), I(32767), 0},
      {opAdd, "+", I(-32768), I(-32768), R(-65536), 0},
      {opSubtract, "-", I(0), I(-32768), R(32768), 0},
      {opSubtract, "-", I(5), I(7), I(-2), 0},
      {opAdd, "+", R(1.5), I(2), R(3.5), 0},
      {opAdd, "+", S("12"), I(1), R(13), 0},
      {opAdd, "+", S("12a"), I(1), {}, 7},
      {opAdd, "+", S(""), I(1), {}, 7},
      {opAdd, "+", I(1), S("12 "), {}, 7},
      {opAdd, "+", S("1E400"), I(1), {}, 11},
      {opAdd, "+", R(1E308), R(1E308), {}, 11},
      {opSubtract, "-", R(-1E308), R(1E308), {}, 11},
      {opAdd, "+", R(1E-320), R(1E-320), R(2E-320), 0},       // denormals are not errors
      {opSubtract, "-", R(kInfinity), R(kInfinity), {}, 10},  // an invalid operation
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Operators, MultiplyIsExactIn32Bits) {
  // The largest product, -32768 * -32768 = 1073741824, still fits in 32 bits, so the range can be
  // checked after multiplying. 181 * 181 = 32761 stays an integer and 182 * 182 = 33124 becomes a
  // real.
  const BinaryCase cases[] = {
      {opMultiply, "*", I(181), I(181), I(32761), 0},
      {opMultiply, "*", I(182), I(182), R(33124), 0},
      {opMultiply, "*", I(200), I(200), R(40000), 0},
      {opMultiply, "*", I(-32768), I(-32768), R(1073741824), 0},
      {opMultiply, "*", I(-32768), I(-1), R(32768), 0},
      {opMultiply, "*", I(-128), I(256), I(-32768), 0},
      {opMultiply, "*", R(1E200), R(1E200), {}, 11},
      {opMultiply, "*", R(1E-200), R(1E-200), R(0), 0},  // underflow gives zero
      {opMultiply, "*", S("2.5"), S("4"), R(10), 0},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Operators, DivideKeepsExactIntegerQuotients) {
  // Two integers give an integer only when nothing is left over: 6 / 3 is the integer 2, 7 / 2 the
  // real 3.5. -32768 / -1 is error 9 and is not promoted, although the product of the same
  // operands is. A divisor of -0.0 counts as zero.
  const BinaryCase cases[] = {
      {opDivide, "/", I(6), I(3), I(2), 0},           {opDivide, "/", I(7), I(7), I(1), 0},
      {opDivide, "/", I(-8), I(2), I(-4), 0},         {opDivide, "/", I(7), I(2), R(3.5), 0},
      {opDivide, "/", I(1), I(3), R(1.0 / 3.0), 0},   {opDivide, "/", I(1), I(0), {}, 9},
      {opDivide, "/", R(1.5), I(0), {}, 9},           {opDivide, "/", I(1), R(0.0), {}, 9},
      {opDivide, "/", I(1), R(-0.0), {}, 9},          {opDivide, "/", I(-32768), I(-1), {}, 9},
      {opDivide, "/", I(-32768), I(1), I(-32768), 0}, {opDivide, "/", R(6), I(3), R(2), 0},
      {opDivide, "/", R(1E308), R(1E-308), {}, 11},   {opDivide, "/", R(1E-308), R(1E308), R(0), 0},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Operators, PowerAlwaysGivesAReal) {
  // Even 2 ^ 3 is the real 8. A negative base needs a whole exponent, and zero to the power of
  // zero or of a negative number is error 10. A result too small is error 11 here, while
  // multiplication gives 0 for it.
  const BinaryCase cases[] = {
      {opPower, "^", I(2), I(3), R(8), 0},
      {opPower, "^", I(5), I(0), R(1), 0},
      {opPower, "^", R(-3.5), R(0.0), R(1), 0},
      {opPower, "^", I(0), I(0), {}, 10},
      {opPower, "^", R(0.0), R(-0.0), {}, 10},
      {opPower, "^", I(-8), R(1.0 / 3.0), {}, 10},
      {opPower, "^", I(-2), I(3), R(-8), 0},
      {opPower, "^", I(-2), I(2), R(4), 0},
      {opPower, "^", I(10), I(400), {}, 11},
      {opPower, "^", I(10), I(-400), {}, 11},  // the power function's underflow
      {opPower, "^", I(0), I(-1), {}, 10},
      {opPower, "^", I(0), I(2), R(0), 0},
      {opPower, "^", I(4), R(0.5), R(2), 0},
      {opPower, "^", S("2"), S("10"), R(1024), 0},
      {opPower, "^", S("x"), I(2), {}, 7},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Operators, ComparisonsReadNumericTextsAsNumbers) {
  const Value one = I(1), zero = I(0);
  // Two operands that both read as numbers compare by value, so "10" is greater than "9" although
  // it sorts before it. Otherwise both compare as texts, which makes 5 and "5x" unequal. "1E400"
  // has the form of a number, so it gives error 11 and does not fall back to text.
  const BinaryCase cases[] = {
      {opIsGreater, ">", S("10"), S("9"), one, 0},
      {opIsLess, "<", S("abc"), S("abd"), one, 0},
      {opIsLess, "<", S("ab"), S("abc"), one, 0},
      {opIsLess, "<", S("B"), S("a"), one, 0},
      {opIsEqual, "=", I(5), S("5"), one, 0},
      {opIsEqual, "=", I(5), S("5x"), zero, 0},
      {opIsEqual, "=", S("1.0"), S("1"), one, 0},
      {opIsEqual, "=", S("1E1"), I(10), one, 0},
      {opIsGreater, ">", S("abc"), I(5), one, 0},  // "abc" against "5"
      {opIsLess, "<", I(1), R(1.5), one, 0},
      {opIsEqual, "=", R(2.0), I(2), one, 0},
      {opIsGreater, ">", I(32767), I(-32768), one, 0},
      {opIsNotEqual, "<>", S("a"), S("a"), zero, 0},
      {opIsNotEqual, "<>", S("a"), S("A"), one, 0},
      {opIsLessOrEqual, "<=", I(3), I(3), one, 0},
      {opIsLessOrEqual, "<=", I(4), I(3), zero, 0},
      {opIsGreaterOrEqual, ">=", S(""), S(""), one, 0},
      {opIsGreaterOrEqual, ">=", S(""), S("a"), zero, 0},
      {opIsLess, "<", S("\x7f"), S("\x80"), one, 0},  // bytes compare unsigned
      {opIsEqual, "=", S("1E400"), I(1), {}, 11},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Operators, LogicalOperatorsUseTruthValues) {
  const Value one = I(1), zero = I(0);
  // The result is 1 or 0, never one of the operands. 2 and 4 share no bit but are both true, so
  // AND gives 1.
  const BinaryCase cases[] = {
      {opLogicalAnd, "AND", I(3), S("x"), one, 0},  {opLogicalAnd, "AND", R(0.0), I(1), zero, 0},
      {opLogicalAnd, "AND", I(2), I(4), one, 0},  // not bitwise
      {opLogicalOr, "OR", I(0), S(""), zero, 0},    {opLogicalOr, "OR", S("0.0"), I(1), one, 0},
      {opLogicalOr, "OR", S("0"), S("0"), zero, 0},
  };
  for (const auto& c : cases) check(c);

  // The empty text and "0" are false, other texts are true, and -0.5 is true because it is not
  // rounded first.
  struct {
    Value operand;
    Value result;
  } notCases[] = {{S("0"), one}, {S("abc"), zero}, {S(""), one}, {R(-0.5), zero}, {I(0), one}};
  for (const auto& c : notCases) {
    k.stack.clear();
    push(c.operand);
    opLogicalNot(k);
    ASSERT_EQ(k.errorCode, 0) << c.operand;
    EXPECT_EQ(pop(), c.result) << c.operand;
  }
}

TEST_F(Operators, Negate) {
  // -32768 has no positive counterpart in 16 bits and becomes a real. A numeric text also gives a
  // real.
  struct {
    Value operand;
    Value result;
    uint16_t error;
  } cases[] = {
      {I(-32768), R(32768), 0}, {I(5), I(-5), 0},  {I(0), I(0), 0}, {R(2.5), R(-2.5), 0},
      {S("3"), R(-3), 0},       {S("abc"), {}, 7}, {S(""), {}, 7},
  };
  for (const auto& c : cases) {
    k.errorCode = 0;
    k.stack.clear();
    push(c.operand);
    opNegate(k);
    ASSERT_EQ(k.errorCode, c.error) << c.operand;
    if (c.error == 0) {
      EXPECT_EQ(pop(), c.result) << c.operand;
    }
  }
  push(R(0.0));
  opNegate(k);
  // Only the sign bit can show that the real zero was negated, because -0.0 equals 0.0.
  EXPECT_TRUE(std::signbit(pop().real));
}

}  // namespace
}  // namespace qv::test
