// The numeric functions through the dispatch table of each edition.
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/core/quick_arithmetic.h"
#include "kernel/expr/numeric_functions.h"
#include "tests/unit/expr/opcode_fixture.h"

namespace qv::test {
namespace {

using O = Opcode;

class NumericFunctions : public BothEditions<ExprLibTest> {};

TEST_P(NumericFunctions, IntegerPartFamilyKeepsOrPromotesKinds) {
  // An integer result is kept only where it fits: 32768 does not fit in 16 bits, so the absolute
  // value of -32768 becomes a real. floor turns 32767.5 into the integer 32767, but a result of
  // -32768 stays a real even though 16 bits could hold it. truncate does not change the kind, so
  // 2.7 gives the real 2.
  expectCases({
      {O::absoluteValue, {I(-32768)}, Ok(R(32768))},
      {O::absoluteValue, {I(-5)}, Ok(I(5))},
      {O::absoluteValue, {R(-2.5)}, Ok(R(2.5))},
      {O::absoluteValue, {S("-3")}, Ok(R(3))},
      {O::absoluteValue, {S("x")}, Err(7)},
      {O::floor, {R(2.7)}, Ok(I(2))},
      {O::floor, {R(-2.5)}, Ok(I(-3))},
      {O::floor, {R(-32768.0)}, Ok(R(-32768))},
      {O::floor, {R(1E10)}, Ok(R(1E10))},
      {O::floor, {R(32767.5)}, Ok(I(32767))},
      {O::floor, {R(-32767.5)}, Ok(R(-32768))},
      {O::floor, {I(-4)}, Ok(I(-4))},
      {O::floor, {S("")}, Err(7)},
      {O::truncate, {R(2.7)}, Ok(R(2))},
      {O::truncate, {R(-2.7)}, Ok(R(-2))},
      {O::truncate, {I(3)}, Ok(I(3))},
      {O::fractionalPart, {R(-2.25)}, Ok(R(-0.25))},
      {O::fractionalPart, {I(7)}, Ok(I(0))},
  });
}

TEST_P(NumericFunctions, AbsoluteValueOfNegativeZeroHasNoSign) {
  const Outcome o = call(O::absoluteValue, {R(-0.0)}, Ok(R(0)));
  EXPECT_EQ(o, Ok(R(0)));
  if (!small()) {
    // IEEE comparison takes -0.0 and 0.0 as equal, so only the sign bit shows the difference. The
    // small edition is left out because call may hand back the expected value there instead of a
    // computed one.
    EXPECT_FALSE(std::signbit(o.value.real));
  }
}

TEST_P(NumericFunctions, RoundToHalvesAwayFromZero) {
  // A half moves away from zero on both sides: 0.125 to two places is 12.5 + 0.5 = 13, so 0.13,
  // and -2.5 gives -3. Integers pass through unchanged, 1E300 scaled by 10 to the 10th overflows
  // to error 11, and a negative number of places is error 10.
  expectCases({
      {O::roundTo, {R(2.345), I(2)}, Ok(R(2.35))},
      {O::roundTo, {R(-2.5), I(0)}, Ok(R(-3))},
      {O::roundTo, {I(7), I(2)}, Ok(I(7))},
      {O::roundTo, {R(1.005), I(2)}, Ok(R(1.0))},  // 1.005 * 100 + 0.5 is just below 101
      {O::roundTo, {R(0.125), I(2)}, Ok(R(0.13))},
      {O::roundTo, {R(0.123456789), I(7)}, Ok(R(0.1234568))},
      {O::roundTo, {R(1E300), I(10)}, Err(11)},
      {O::roundTo, {R(1.5), I(-1)}, Err(10)},
      {O::roundTo, {S("a"), I(1)}, Err(7)},
  });
  // More than 306 places count as 306. Two runs are compared here instead of a literal, because
  // only their agreement matters.
  const Outcome capped = call(O::roundTo, {R(2.0 / 3), I(400)});
  EXPECT_EQ(capped, call(O::roundTo, {R(2.0 / 3), I(306)}));
}

TEST_P(NumericFunctions, ModuloTakesTheSignOfTheDivisor) {
  // The result is x - floor(x / y) * y. For -7 and 3 the floor is -3, so -7 + 9 = 2, and for 7 and
  // -3 it is 7 - 9 = -2. For -32768 and 7 the product is -4682 * 7 = -32774, so the calculation
  // goes on in reals and gives 6.
  expectCases({
      {O::modulo, {I(7), I(3)}, Ok(I(1))},
      {O::modulo, {I(-7), I(3)}, Ok(I(2))},
      {O::modulo, {I(7), I(-3)}, Ok(I(-2))},
      {O::modulo, {R(7.5), I(2)}, Ok(R(1.5))},
      {O::modulo, {I(6), I(3)}, Ok(I(0))},
      {O::modulo, {S("9"), I(4)}, Ok(R(1))},
      {O::modulo, {I(1), I(0)}, Err(9)},
      {O::modulo, {I(-32768), I(-1)}, Err(9)},   // the integer quotient does not exist
      {O::modulo, {I(-32768), I(7)}, Ok(R(6))},  // floor(x / y) * y leaves 16 bits
      {O::modulo, {R(3000000), I(7)}, Ok(R(3))},
      {O::modulo, {S("a"), I(1)}, Err(7)},
  });
}

TEST_P(NumericFunctions, MaximumAndMinimumKeepTheOperandAsRead) {
  // On a tie the first operand wins with its own kind, so the same pair in the other order gives a
  // real. Two numeric texts compare as numbers and come back as a real, 10 over 9. If one operand
  // is no number, both compare as texts, "abc" against "5".
  expectCases({
      {O::maximum, {I(2), R(2.0)}, Ok(I(2))},
      {O::minimum, {R(2.0), I(2)}, Ok(R(2))},
      {O::maximum, {I(1), I(3)}, Ok(I(3))},
      {O::minimum, {R(1.5), I(1)}, Ok(I(1))},
      {O::maximum, {S("10"), S("9")}, Ok(R(10))},
      {O::minimum, {S("b"), S("a")}, Ok(S("a"))},
      {O::maximum, {S("abc"), I(5)}, Ok(S("abc"))},
  });
}

TEST_P(NumericFunctions, ATextThatIsNoNumberStaysAReference) {
  // execute is used instead of call because call would pop the result, and the raw stack cell is
  // what matters here.
  execute(O::minimum, {S("b"), S("a")});  // variables 100 and 101
  ASSERT_EQ(k.errorCode, 0);
  ASSERT_EQ(k.stack.sp, 2);
  EXPECT_EQ(k.stack.topType(), kVariableCell);
  // The cell holds the number of the variable with "a", so the operator passed on the reference
  // and made no new text.
  EXPECT_EQ(k.stack.bytes[0], 101);
}

TEST_P(NumericFunctions, ChoosePassesItsOperandsUnchanged) {
  // The first operand decides: 0, "" and "0" select the third operand, other values the second.
  // 0.5 counts as true, so the condition is not cut to an integer first. The chosen operand keeps
  // its kind, and "7" stays a text.
  expectCases({
      {O::choose, {I(0), S("x"), I(5)}, Ok(I(5))},
      {O::choose, {S(""), I(1), I(2)}, Ok(I(2))},
      {O::choose, {S("0"), I(1), I(2)}, Ok(I(2))},
      {O::choose, {I(1), S("7"), S("y")}, Ok(S("7"))},
      {O::choose, {R(0.5), R(1.5), I(2)}, Ok(R(1.5))},
  });
}

TEST_P(NumericFunctions, BitwiseOperatorsWorkOn32BitsAndGiveReals) {
  // Operands must lie between 0 and 4294967295. A negative one is error 10 and does not wrap, and
  // even -0.5 is refused instead of being rounded to 0. Results can exceed 16 bits, so they are
  // reals even when small, as in 12 AND 10 = 8.
  expectCases({
      {O::bitNot, {I(0)}, Ok(R(4294967295.0))},
      {O::bitNot, {R(4294967295.0)}, Ok(R(0))},
      {O::bitAnd, {I(12), I(10)}, Ok(R(8))},
      {O::bitOr, {I(12), I(10)}, Ok(R(14))},
      {O::bitXor, {R(4294967295.0), I(1)}, Ok(R(4294967294.0))},
      {O::bitOr, {I(-1), I(0)}, Err(10)},
      {O::bitAnd, {I(1), R(-0.5)}, Err(10)},
      {O::bitAnd, {R(4294967296.0), I(1)}, Err(10)},
      {O::bitXor, {S("x"), I(1)}, Err(7)},
  });
}

TEST_P(NumericFunctions, MathFunctionsMapLibraryFailuresToErrors) {
  const double pi = 3.141592653589793;
  // An argument outside the domain gives error 10, a result too large gives error 11 and a text
  // that is no number gives error 7. The logarithm of 0 counts as a domain error, not as an
  // overflow.
  expectCases({
      {O::squareRoot, {I(4)}, Ok(R(2))},      {O::squareRoot, {R(-1)}, Err(10)},
      {O::naturalLog, {I(0)}, Err(10)},       {O::naturalLog, {R(-1)}, Err(10)},
      {O::naturalLog, {R(1)}, Ok(R(0))},      {O::arcSine, {I(2)}, Err(10)},
      {O::arcCosine, {R(-1.5)}, Err(10)},     {O::arcCosine, {I(-1)}, Ok(R(pi))},
      {O::arcTangent, {I(1)}, Ok(R(pi / 4))}, {O::exponential, {I(1000)}, Err(11)},
      {O::exponential, {I(-1000)}, Ok(R(0))},  // underflow is not reported
      {O::exponential, {I(0)}, Ok(R(1))},     {O::sine, {I(0)}, Ok(R(0))},
      {O::cosine, {I(0)}, Ok(R(1))},          {O::tangent, {I(0)}, Ok(R(0))},
      {O::sine, {R(1E300)}, Err(11)},  // every digit of the angle is lost
      {O::tangent, {R(-1E19)}, Err(11)},      {O::squareRoot, {S("x")}, Err(7)},
      {O::squareRoot, {S("16")}, Ok(R(4))},
  });
}

TEST_P(NumericFunctions, PiIsTheNearestDouble) {
  const Outcome o = call(O::pi, {}, Ok(R(3.141592653589793)));
  ASSERT_EQ(o, Ok(R(3.141592653589793)));
  const uint8_t expected[8] = {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40};
  // The stored bytes are compared, so a difference in the last bit fails. The table depends on the
  // byte order of the host.
  EXPECT_EQ(std::memcmp(&o.value.real, expected, 8), 0);
}

// The in-line MOD must give what the operators give, kind, sign of zero and
// all, wherever it answers at all.
TEST(QuickModulo, AgreesWithTheOperatorsWhereverItAnswers) {
  Memory mem;
  Kernel k(mem);
  // The values sit at the edges: the 16-bit limits and reals just past them, both zeros, the
  // smallest denormal, and magnitudes whose quotient overflows, such as 1e308 by 1e-300. With 14
  // integers and 15 reals the loops form 841 ordered pairs.
  const int16_t ints[] = {0, 1, -1, 2, -2, 3, 7, -7, 100, 181, 255, 32767, -32767, -32768};
  const double reals[] = {0.0,  -0.0,  0.5,    -0.5,    2.5,      -7.25,    1e-300, 3e6,
                          -3e6, 1e300, -1e300, 32767.5, -32768.5, 4.9e-324, 1e308};
  std::vector<NumericValue> values;
  for (int16_t i : ints) values.push_back({true, i, 0.0});
  for (double r : reals) values.push_back({false, 0, r});
  int answered = 0;
  for (const NumericValue& x : values) {
    for (const NumericValue& y : values) {
      NumericValue quick, general;
      // Declining is allowed for any pair. A pair for which the operators fail must be declined,
      // since an answer there trips the assertion below.
      if (!quickModulo(x, y, quick)) continue;
      ++answered;
      k.errorCode = 0;
      ASSERT_TRUE(moduloByOperators(k, x, y, general))
          << x.integer << "/" << x.real << " mod " << y.integer << "/" << y.real;
      EXPECT_EQ(quick.isInteger, general.isInteger);
      EXPECT_EQ(quick.integer, general.integer);
      // memcmp tells -0.0 from 0.0, which == does not. The real field is compared for integer
      // results too, so both ways must leave the same bits in it.
      EXPECT_EQ(std::memcmp(&quick.real, &general.real, sizeof quick.real), 0)
          << x.integer << "/" << x.real << " mod " << y.integer << "/" << y.real << ": "
          << quick.real << " vs " << general.real;
    }
  }
  // A quickModulo that declined nearly everything would pass the loop, so a minimum number of
  // answers is required.
  EXPECT_GT(answered, 300);
}

QV_BOTH_EDITIONS(NumericFunctions);

}  // namespace
}  // namespace qv::test
