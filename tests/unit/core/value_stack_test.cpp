/*
 * Checks the typed pops of the value stack, the byte layout of its cells and the comparison of two
 * values. The tests push integers, reals or variable references and pop them as the type under
 * test. A failed pop returns false and leaves its reason in k.errorCode. Texts are not stored on
 * the stack: a cell only names the variable that holds the text.
 */
#include <cmath>
#include <optional>

#include "core_fixture.h"

namespace qv::test {
namespace {

// Makes k public, because the free function expectPops has to read the error code.
class ValueStackTest : public KernelFixture {
 public:
  using KernelFixture::k;
  // Pushes a number (integer when `asInteger`) or a text held by variable 0.
  void pushNumber(double value, bool asInteger = false) {
    if (asInteger) {
      ASSERT_TRUE(pushInteger(k, static_cast<int16_t>(value)));
    } else {
      ASSERT_TRUE(pushReal(k, value));
    }
  }
  // The cell refers to the variable by number, so two texts on the stack at once need different
  // numbers.
  void pushText(std::string_view text, uint8_t number = 0) {
    ASSERT_TRUE(storeText(k, number, -1, text));
    ASSERT_TRUE(pushVariable(k, number));
  }
  // The error code after a failed pop, or nullopt with the value on success.
  template <typename T, typename Pop>
  std::optional<T> popWith(Pop pop) {
    T out{};
    // Cleared first, so that a code found after a failure comes from this pop.
    k.errorCode = 0;
    if (!pop(k, out)) return std::nullopt;
    EXPECT_EQ(k.errorCode, 0);
    return out;
  }
};

struct RealCase {
  double input;
  std::optional<int64_t> expected;  // nullopt: error 10
};

// Pushes each case's real and pops it with `pop`.
template <typename T, typename Pop, size_t N>
void expectPops(ValueStackTest& t, const RealCase (&cases)[N], Pop pop) {
  for (const auto& c : cases) {
    t.pushNumber(c.input);
    auto got = t.popWith<T>(pop);
    if (c.expected) {
      // Compares the contents although the integer types differ; a failed pop is empty and does
      // not match an expected number.
      EXPECT_EQ(got, c.expected) << c.input;
    } else {
      EXPECT_FALSE(got) << c.input;
      EXPECT_EQ(t.k.errorCode, err::kInvalidOperation) << c.input;
    }
  }
}

TEST_F(ValueStackTest, PopIntegerRoundsHalvesAwayAndChecksRange) {
  // The range is checked before rounding: 32767.4 would round to 32767 but is refused, while
  // 32766.5 is accepted and gives 32767.
  const RealCase cases[] = {
      {32767.0, 32767}, {32767.5, {}}, {32767.4, {}},    {2.4, 2},           {2.5, 3},
      {-2.5, -3},       {-2.4, -2},    {32766.5, 32767}, {-32767.0, -32767}, {-32767.5, {}},
      {-32768.0, {}},   {-0.5, -1},    {0.49, 0},        {NAN, {}},
  };
  expectPops<int16_t>(*this, cases, popInteger);
  // As a real, -32768 is out of range; an integer cell already holds it and needs no conversion.
  pushNumber(-32768, true);
  EXPECT_EQ(popWith<int16_t>(popInteger), -32768);
}

TEST_F(ValueStackTest, PopCountRejectsNegativesAndMinusZero) {
  // Negative zero is refused although it equals 0, so the sign itself counts and not just the
  // value.
  const RealCase cases[] = {{65534.5, 65535}, {65535.0, 65535}, {65535.5, {}},
                            {-0.0, {}},       {-1.0, {}},       {0.5, 1}};
  expectPops<uint16_t>(*this, cases, popCount);
  // An integer -1 must fail too instead of wrapping to 65535.
  pushNumber(-1, true);
  EXPECT_FALSE(popWith<uint16_t>(popCount));
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  pushNumber(32767, true);
  EXPECT_EQ(popWith<uint16_t>(popCount), 32767);
}

TEST_F(ValueStackTest, PopLongAndUnsignedLongRanges) {
  // The range is symmetric: -2147483648 would fit 32 bits but is refused as a real.
  const RealCase longs[] = {{2147483647.0, 2147483647LL},
                            {2147483647.5, {}},
                            {-2147483647.0, -2147483647LL},
                            {-2147483648.0, {}},
                            {-1.5, -2}};
  expectPops<int32_t>(*this, longs, popLong);
  pushNumber(-5, true);
  EXPECT_EQ(popWith<int32_t>(popLong), -5);

  const RealCase unsignedLongs[] = {{4294967295.0, 4294967295LL},
                                    {4294967295.5, {}},
                                    {4294967294.5, 4294967295LL},
                                    {-0.0, {}},
                                    {2.5, 3}};
  expectPops<uint32_t>(*this, unsignedLongs, popUnsignedLong);
  pushNumber(-1, true);
  EXPECT_FALSE(popWith<uint32_t>(popUnsignedLong));
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
}

TEST_F(ValueStackTest, NumericTextsPopAsNumbersOtherTextsAreNonNumeric) {
  pushText("12");
  EXPECT_EQ(popWith<int16_t>(popInteger), 12);
  pushText("2.5");
  EXPECT_EQ(popWith<int16_t>(popInteger), 3);
  // A text must be a number from end to end, so "12a" fails. The error differs from the one for a
  // number out of range.
  for (std::string_view text : {"abc", "12a", ""}) {
    pushText(text);
    EXPECT_FALSE(popWith<int16_t>(popInteger)) << text;
    EXPECT_EQ(k.errorCode, err::kNonNumeric) << text;
  }
  // A never-assigned variable holds the empty value.
  ASSERT_TRUE(pushVariable(k, 7));
  EXPECT_FALSE(popWith<uint16_t>(popCount));
  EXPECT_EQ(k.errorCode, err::kNonNumeric);
}

TEST_F(ValueStackTest, PopTruth) {
  // A numeric text counts by its value, so "0.0" is false; other texts are true unless empty.
  const std::pair<std::string_view, bool> texts[] = {
      {"0", false}, {"x", true}, {"", false}, {"0.0", false}, {"1", true}};
  for (const auto& [text, truth] : texts) {
    pushText(text);
    EXPECT_EQ(popWith<bool>(popTruth), truth) << text;
  }
  pushNumber(0, true);
  EXPECT_EQ(popWith<bool>(popTruth), false);
  pushNumber(-0.0);
  EXPECT_EQ(popWith<bool>(popTruth), false);
  pushNumber(0.5);
  EXPECT_EQ(popWith<bool>(popTruth), true);
}

TEST_F(ValueStackTest, CellsHaveTheirSizesAndTheStackHolds289Bytes) {
  ASSERT_TRUE(pushInteger(k, 1));
  // The cells take 3 bytes for an integer, 9 for a real, 2 for a variable and 5 for an element,
  // hence 3, 12, 14 and 19.
  EXPECT_EQ(k.stack.sp, 3);
  ASSERT_TRUE(pushReal(k, 1.0));
  EXPECT_EQ(k.stack.sp, 12);
  ASSERT_TRUE(pushVariable(k, 3));
  EXPECT_EQ(k.stack.sp, 14);
  ASSERT_TRUE(pushElement(k, 3, 4));
  EXPECT_EQ(k.stack.sp, 19);
  EXPECT_EQ(k.stack.bytes[17], 3);  // variable number of the top cell at SP - 2
  k.stack.clear();
  // 289 / 9 gives 32 reals, or 288 bytes; the single byte left cannot hold a 2-byte variable cell.
  for (int i = 0; i < kValueStackSize / 9; ++i) ASSERT_TRUE(pushReal(k, i));  // 288 bytes
  EXPECT_FALSE(pushVariable(k, 0));
  EXPECT_EQ(k.errorCode, err::kExpressionTooComplex);
  // A refused push leaves the stack pointer where it was.
  EXPECT_EQ(k.stack.sp, 288);
}

TEST_F(ValueStackTest, EmptyStackAndBadCellsAreInternalErrors) {
  EXPECT_FALSE(popValue(k, true));
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
  k.errorCode = 0;
  k.stack.bytes[0] = 0;
  // Builds a cell by hand whose top byte popValue does not accept.
  k.stack.bytes[1] = 0x30;
  k.stack.sp = 2;
  EXPECT_FALSE(popValue(k, true));
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
}

TEST_F(ValueStackTest, PushUnsignedSwitchesToRealAt32768) {
  ASSERT_TRUE(pushUnsigned(k, 32767));
  ASSERT_TRUE(pushUnsigned(k, 32768));
  // The first operand popped is the last one pushed, so opA holds 32768 and opB holds 32767.
  ASSERT_TRUE(popOperands(k, true, 2));
  EXPECT_EQ(k.opA.kind, kKindReal);
  EXPECT_EQ(k.opA.real, 32768.0);
  EXPECT_EQ(k.opB.kind, kKindInteger);
  EXPECT_EQ(k.opB.integer, 32767);
}

TEST_F(ValueStackTest, PopStringMakesNumbersTextInATemporary) {
  pushNumber(-12, true);
  ASSERT_TRUE(popString(k));
  EXPECT_GE(k.opA.variable, kFirstTemporary);
  EXPECT_EQ(textOf(static_cast<uint8_t>(k.opA.variable)), "-12");
  // 0xFFFF marks a value that did not come from a variable.
  EXPECT_EQ(k.stack.sourceVariable, 0xFFFF);

  ASSERT_TRUE(storeInteger(k, 4, -1, 250));
  ASSERT_TRUE(pushVariable(k, 4));
  ASSERT_TRUE(popString(k));
  EXPECT_EQ(textAt(k, k.opA.stringAddress, k.opA.stringLength), "250");
  // The number is converted to text, but its origin is still recorded; index -1 means the plain
  // variable, not an element.
  EXPECT_EQ(k.stack.sourceVariable, 4);
  EXPECT_EQ(k.stack.sourceIndex, -1);

  pushText("as is", 9);
  ASSERT_TRUE(popString(k));
  EXPECT_EQ(k.opA.variable, 9);
  EXPECT_EQ(textAt(k, k.opA.stringAddress, k.opA.stringLength), "as is");
}

TEST_F(ValueStackTest, CompareValuesOrdersNumbersAndTexts) {
  struct Case {
    std::string_view left, right;  // texts; a leading '#' makes an integer, '=' a real
    int expected;
  };
  // Two sides that both read as numbers compare by value, so "10" is above "9" and "1.0" equals
  // "1". Otherwise both compare as texts: 5 sorts before "5x". Bytes compare unsigned, which puts
  // 0xE9 after "z".
  const Case cases[] = {
      {"10", "9", 1},   {"abc", "abd", -1}, {"ab", "abc", -1}, {"B", "a", -1},
      {"#5", "5", 0},   {"#5", "5x", -1},   {"1.0", "1", 0},   {"1E1", "#10", 0},
      {"abc", "#5", 1}, {"#2", "=2.5", -1}, {"#-3", "#2", -1}, {"", "", 0},
      {"\xE9", "z", 1},
  };
  for (const auto& c : cases) {
    k.stack.clear();
    // Each text side gets its own variable; with a shared one the right text would overwrite the
    // left.
    uint8_t number = 10;
    for (std::string_view side : {c.left, c.right}) {
      if (!side.empty() && side[0] == '#') {
        ASSERT_TRUE(pushInteger(k, static_cast<int16_t>(std::stoi(std::string(side.substr(1))))));
      } else if (!side.empty() && side[0] == '=') {
        ASSERT_TRUE(pushReal(k, std::stod(std::string(side.substr(1)))));
      } else {
        pushText(side, number++);
      }
    }
    // Not a possible result, so a comparison that never wrote its answer would fail the check.
    int result = 99;
    ASSERT_TRUE(compareValues(k, result)) << c.left << " " << c.right;
    EXPECT_EQ(result, c.expected) << c.left << " vs " << c.right;
  }
}

}  // namespace
}  // namespace qv::test
