/*
 * Calls the compound assignment handlers directly, without assembling a program. The fixture's
 * run() puts a reference to the destination on the value stack, then the operand, and hands back
 * the error code the handler leaves; the tests then read the variable to see what was stored. The
 * reference has to go first, because the handler expects the operand on top of it. The cases cover
 * result types, array elements, failed operators and storage reuse.
 */
#include "kernel/core/dispatch.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {
namespace {

class CompoundAssignment : public ExprTest {
 protected:
  // destination op= operand, on variable `number` (and element `index`).
  uint16_t run(Handler op, uint8_t number, int16_t index, const Value& operand) {
    // Error and stack are reset so that an earlier failure in the same test cannot leak into this
    // call.
    k.errorCode = 0;
    k.stack.clear();
    EXPECT_TRUE(pushReference(k, number, index));
    push(operand);
    op(k);
    // Holds after failures too: the handler must take both cells off the stack even when it
    // reports an error.
    EXPECT_TRUE(k.stack.empty());
    return k.errorCode;
  }
};

TEST_F(CompoundAssignment, StoresTheOperatorsResultIntoTheDestination) {
  const struct {
    Handler op;
    Value before;
    Value operand;
    Value after;
  } cases[] = {
      {opAddAssign, I(5), I(3), I(8)},
      {opAddAssign, I(32767), I(1), R(32768)},
      {opAddAssign, S("12"), I(1), R(13)},
      {opSubtractAssign, R(1.5), I(2), R(-0.5)},
      {opMultiplyAssign, I(182), I(182), R(33124)},
      {opDivideAssign, I(6), I(3), I(2)},
      {opDivideAssign, I(7), I(2), R(3.5)},
      {opPowerAssign, I(2), I(10), R(1024)},
  };
  // An integer result beyond 32767 becomes real (182 * 182 = 33124), and so does an inexact
  // quotient (7 / 2 = 3.5), while 6 / 3 stays an integer. A numeric string gives a real, even for
  // 12 + 1. Index -1 selects the plain variable.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << " op= " << c.operand);
    store(1, -1, c.before);
    ASSERT_EQ(run(c.op, 1, -1, c.operand), 0);
    EXPECT_EQ(read(1), c.after);
  }
}

TEST_F(CompoundAssignment, WorksOnArrayElements) {
  ASSERT_TRUE(storeInteger(k, 2, 4, 10));
  ASSERT_EQ(run(opMultiplyAssign, 2, 4, R(0.5)), 0);
  EXPECT_EQ(read(2, 4), R(5));
  EXPECT_EQ(read(2, 3), S(""));
  // The never-dimensioned array has 11 elements: index 11 is out of range.
  EXPECT_EQ(run(opAddAssign, 2, 11, I(1)), 8);
}

TEST_F(CompoundAssignment, AFailedOperatorLeavesTheDestinationUnchanged) {
  ASSERT_TRUE(storeInteger(k, 3, -1, 1));
  // Division by zero reports 9 and a non-numeric operand or destination 7; in both cases the old
  // value must still be there.
  EXPECT_EQ(run(opDivideAssign, 3, -1, I(0)), 9);
  EXPECT_EQ(read(3), I(1));
  EXPECT_EQ(run(opPowerAssign, 3, -1, S("x")), 7);
  EXPECT_EQ(read(3), I(1));
  ASSERT_TRUE(storeText(k, 3, -1, "abc"));
  EXPECT_EQ(run(opAddAssign, 3, -1, I(1)), 7);
  EXPECT_EQ(read(3), S("abc"));
  // A never-assigned variable holds the empty value, which is not a number.
  EXPECT_EQ(run(opAddAssign, 4, -1, I(1)), 7);
}

TEST_F(CompoundAssignment, AnIntegerResultReusesTheIntegersBlock) {
  ASSERT_TRUE(storeInteger(k, 5, -1, 100));
  VariableValue before;
  ASSERT_TRUE(readVariable(k, 5, before));
  ASSERT_EQ(run(opSubtractAssign, 5, -1, I(1)), 0);
  VariableValue after;
  ASSERT_TRUE(readVariable(k, 5, after));
  // An equal address shows that 99 was written over 100 in place, with no new block allocated.
  EXPECT_EQ(after.address, before.address);
  EXPECT_EQ(read(5), I(99));
}

TEST_F(CompoundAssignment, ANumberCellAsDestinationIsRefused) {
  // Bypasses run(), which would push a reference: here a plain integer sits where the destination
  // belongs.
  push(I(1));
  push(I(2));
  opAddAssign(k);
  EXPECT_EQ(k.errorCode, 5);
}

}  // namespace
}  // namespace qv::test
