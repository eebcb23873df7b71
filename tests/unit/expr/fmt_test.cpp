// FMT() in both editions, and the conversion and clock functions.
#include <string>

#include "tests/unit/expr/opcode_fixture.h"

namespace qv::test {
namespace {

using O = Opcode;

class Formatting : public BothEditions<ExprLibTest> {
 protected:
  // FMT(value, format) where the small edition has the conversion too.
  void expectBoth(const Value& value, const std::string& format, const Outcome& expected) {
    EXPECT_EQ(call(O::FMT, {value, S(format)}), expected) << value << " " << format;
  }
  // FMT(value, format) of a conversion only the full edition has: the small one
  // raises error 34 after popping the format and leaves the value.
  void expectFull(const Value& value, const std::string& format, const Outcome& expected) {
    SCOPED_TRACE(::testing::Message() << value << " " << format);
    // Runs without fetching a result, because the two editions need different checks afterwards.
    execute(O::FMT, {value, S(format)});
    if (small()) {
      EXPECT_EQ(k.errorCode, err::kInvalidFmtConversion);
      // The depth left is that of the value alone: 9 for a real, 3 for an integer and 2 for a
      // string. It shows that the format was popped and the value was not.
      EXPECT_EQ(k.stack.sp, value.kind == kKindReal ? 9 : value.kind == kKindInteger ? 3 : 2);
    } else {
      EXPECT_EQ(result(), expected);
    }
  }
};

TEST_P(Formatting, NumberFormatsApplyTheirFlagsInOrder) {
  expectFull(R(1234.5), "N2,", Ok(S("1,234.50")));
  // '<' replaces the minus sign with brackets, and a '$' that follows goes inside them. Without
  // '<', as in the next case, the '$' stands before the minus sign.
  expectFull(R(-1234.5), "N2,<$", Ok(S("<$1,234.50>")));
  expectFull(R(-1234.5), "N2,$", Ok(S("$-1,234.50")));
  expectFull(I(-5), "N<", Ok(S("<5>")));
  expectFull(I(5), "N+$", Ok(S("$+5")));
  // An exact half rounds away from zero here, not to the even digit 2.
  expectFull(R(2.5), "N0", Ok(S("3")));
  expectFull(I(7), "N2", Ok(S("7.00")));
  expectFull(R(1234567), "N,", Ok(S("1,234,567")));
  // Text that is not a number passes through unchanged instead of raising an error.
  expectFull(S("abc"), "N2", Ok(S("abc")));
  expectFull(I(-123), "n,", Ok(S("-123")));
  // The sign is not counted as a digit when grouping, so no comma follows the minus.
  expectFull(R(-123456), "N,", Ok(S("-123,456")));
  expectFull(I(0), "N+", Ok(S("+0")));
  expectFull(R(1.5E20), "N2,", Ok(S("1.5E+020")));       // exponent form: no decimals, no commas
  expectFull(R(0.123456789), "N9", Ok(S("0.1234568")));  // 9 counts as 7
  // This text is a number but too large for a double, so the conversion fails with error 11.
  expectFull(S("1E400"), "N,", Err(11));
  // Once brackets show the sign, '+' adds nothing.
  expectFull(R(-1234.5), "N2,<$+", Ok(S("<$1,234.50>")));  // six characters: still valid
}

TEST_P(Formatting, InvalidFormatsAreError34WithoutPoppingTheValue) {
  // "N2,<$+," has seven characters, one more than the longest valid format. "N12" has a second
  // digit where a flag is due, "L" lacks its width, and "$" and "T" are halves of a conversion.
  for (const char* format : {"", "X", "XY", "N2,<$+,", "N12", "Nx", "L", "Lx", "$", "T"}) {
    SCOPED_TRACE(format);
    execute(O::FMT, {I(5), S(format)});
    EXPECT_EQ(k.errorCode, err::kInvalidFmtConversion);
    // 3 is the depth of one integer: the value is still on the stack, in either edition.
    EXPECT_EQ(k.stack.sp, 3);
  }
}

TEST_P(Formatting, JustificationCutsAndFills) {
  expectBoth(S("ab"), "R5", Ok(S("   ab")));
  // Of the three fill characters one goes left and two go right: an odd one lands on the right.
  expectBoth(S("ab"), "C5<*>", Ok(S("*ab**")));
  expectBoth(S("ab"), "c6<->", Ok(S("--ab--")));
  expectBoth(S("ab"), "L5<*>", Ok(S("ab***")));
  expectBoth(R(3.14159), "L4", Ok(S("3.14")));
  expectBoth(S("abc"), "L0", Ok(S("")));
  // Too long a text loses its end even when justified to the right, so 12345 gives 123 and not
  // 345.
  expectBoth(I(12345), "R3", Ok(S("123")));
  // What follows the width is not of the form <c>, so it is ignored and the fill stays a blank.
  expectBoth(S("ab"), "l3xyz", Ok(S("ab ")));
}

TEST_P(Formatting, TimeConversions) {
  expectFull(R(86399), "T$", Ok(S("11:59:59 pm")));
  // 86399 is the last second of a day. One more gives an empty text, whereas a negative time below
  // raises error 10.
  expectFull(R(86400), "T$", Ok(S("")));
  expectFull(I(0), "t$", Ok(S("12:00:00 am")));
  expectFull(R(45000), "T$anything", Ok(S("12:30:00 pm")));
  expectFull(I(3661), "T$", Ok(S("01:01:01 am")));
  expectFull(I(-1), "T$", Err(10));
  // 9 * 3600 + 5 * 60 + 7 = 32707. Without am or pm the hours are read on the 24-hour clock.
  expectFull(S("9:5:7"), "$T", Ok(R(32707)));
  expectFull(S("12:00:00 am"), "$T", Ok(R(0)));
  expectFull(S("12:30:00 PM"), "$t", Ok(R(45000)));
  expectFull(S("1:00:00p"), "$T", Ok(R(46800)));
  expectFull(S(" 7:05:09"), "$T", Ok(R(25509)));
  // The p alone decides; blanks before the m and any text after it do not matter.
  expectFull(S("1:00:00 p  m and more"), "$T", Ok(R(46800)));
  // With am or pm the hour must be 1 to 12, so both 13 pm and 0 am fail. The others lack seconds,
  // have too many digits, exceed a range or end in an unknown suffix.
  for (const char* bad : {"13:00:00 pm", "12:00", "12:60:00", "123:00:00", "1:00:000", "24:00:00",
                          "0:00:00 am", "1:00:00 x", "1:00:00 a x", ""}) {
    expectFull(S(bad), "$T", Ok(S("")));
  }
}

TEST_P(Formatting, DateConversions) {
  // A date number is (year - 1900) * 10000 + month * 100 + day, so 2024 appears as 124 and 1240229
  // is 29 February 2024.
  expectFull(R(890512), "D$", Ok(S("05-12-89")));
  expectFull(R(1240229), "D$", Ok(S("02-29-24")));
  expectFull(R(1231231), "D$", Ok(S("12-31-23")));
  expectFull(R(1991231), "d$", Ok(S("12-31-99")));
  // The first two fall outside the accepted years: 5 would be 1905 and 200 would be 2100. The
  // others have month 13, day 0 and day 32.
  for (const double bad : {50512.0, 2000101.0, 891312.0, 890500.0, 890532.0})
    expectFull(R(bad), "D$", Ok(S("")));
  // A two-digit year belongs to the 1900s; 2024 has to be written in full, as in the next case.
  expectFull(S("5/12/89"), "$D", Ok(R(890512)));
  expectFull(S("05-12-2024"), "$D", Ok(R(1240512)));
  expectFull(S(" 1/31-1999  "), "$d", Ok(R(990131)));
  // "1-1-05" means 1905 and is refused, just as D$ refuses 50512.
  for (const char* bad : {"1-1-05", "1/1/2100", "1/1/199", "13/1/90", "1/32/90", "1/1/90x",
                          "123/1/90", "1.1.90", "1/1/19900"}) {
    expectFull(S(bad), "$D", Ok(S("")));
  }
}

class Conversions : public BothEditions<ExprLibTest> {};

TEST_P(Conversions, IsNumericLeavesTheScanLength) {
  const struct {
    Value value;
    int16_t numeric;
    uint16_t scanLength;
  } cases[] = {
      // Each text that scans nothing follows one that scanned something.
      {S("1e5"), 1, 3}, {S("x"), 0, 0}, {S("1e"), 0, 1}, {S(" 5"), 0, 0},  {S("+x"), 0, 1},
      {S(""), 0, 0},    {S("-"), 0, 1}, {S("."), 0, 0},  {S("12a"), 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(O::isNumeric, {c.value}), Ok(I(c.numeric))) << c.value;
    // The scan length counts the characters accepted before the scan stopped, even if the text is
    // not numeric: "12a" gives 2 and "1e" gives 1.
    EXPECT_EQ(k.expr.auxResult2, c.scanLength) << c.value;
  }
  // An integer needs no scan, so the length of the previous text must survive.
  EXPECT_EQ(call(O::isNumeric, {I(5)}), Ok(I(1)));
  EXPECT_EQ(k.expr.auxResult2, 2);  // from the last text read, "12a"
  EXPECT_EQ(call(O::isNumeric, {S("1E400")}), Err(11));
}

TEST_P(Conversions, BinaryAndHexadecimal) {
  // Values are limited to 32 bits: 8 hexadecimal or 32 binary digits reach 4294967295, and one
  // digit more is error 10. A number given to binaryToNumber is read through its decimal text, so
  // 11 means binary 11, which is 3.
  expectCases({
      {O::hexText, {I(255)}, Ok(S("ff"))},
      {O::hexText, {R(4294967295.0)}, Ok(S("ffffffff"))},
      {O::hexText, {I(0)}, Ok(S("0"))},
      {O::hexText, {I(-1)}, Err(10)},
      {O::binaryText, {I(5)}, Ok(S("101"))},
      {O::binaryText, {I(0)}, Ok(S("0"))},
      {O::hexToNumber, {S("ff")}, Ok(R(255))},
      {O::hexToNumber, {S("FFFFFFFF")}, Ok(R(4294967295.0))},
      {O::hexToNumber, {S("123456789")}, Err(10)},
      {O::hexToNumber, {S("fg")}, Err(10)},
      {O::hexToNumber, {S("")}, Err(10)},
      {O::binaryToNumber, {S("101")}, Ok(R(5))},
      {O::binaryToNumber, {S(std::string(32, '1'))}, Ok(R(4294967295.0))},
      {O::binaryToNumber, {S(std::string(33, '1'))}, Err(10)},
      {O::binaryToNumber, {S("")}, Err(10)},
      {O::binaryToNumber, {S("102")}, Err(10)},
      {O::binaryToNumber, {I(11)}, Ok(R(3))},
  });
}

TEST_P(Conversions, DateAndTimeComeFromTheClock) {
  // A fixed clock makes the results repeatable: 15:07:09 is 54429 seconds after midnight.
  k.expr.fixedClock = {1989, 5, 12, 15, 7, 9};
  expectCases({
      {O::dateNumber, {}, Ok(R(890512))},
      {O::dateText, {}, Ok(S("05-12-89"))},
      {O::timeNumber, {}, Ok(R(15 * 3600 + 7 * 60 + 9))},
      {O::timeText, {}, Ok(S("03:07:09 pm"))},
  });
  // The date number keeps the century as 124 while the text shows just 24. Midnight must read as
  // 12 am, not 0.
  k.expr.fixedClock = {2024, 5, 12, 0, 0, 0};
  expectCases({
      {O::dateNumber, {}, Ok(R(1240512))},
      {O::dateText, {}, Ok(S("05-12-24"))},
      {O::timeText, {}, Ok(S("12:00:00 am"))},
  });
}

// The TEST_P bodies above run only through such an instantiation, so each of the two fixtures
// needs its own line.
QV_BOTH_EDITIONS(Formatting);
QV_BOTH_EDITIONS(Conversions);

}  // namespace
}  // namespace qv::test
