/*
 * Checks the conversions between numbers and their text in both directions. Formatting is tested
 * through plain functions with no state. Parsing needs a Kernel, because a scan leaves its stop
 * position in k.numbers.scanLength and reports overflow through k.errorCode. The parsing tests
 * share a fixture that builds a new kernel for each test.
 */
#include "kernel/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernel/kernel.h"

namespace qv {
namespace {

struct TextCase {
  double value;
  const char* text;
};

TEST(NumberToText, FixedAndExponentForms) {
  // The cases pin both ends of the fixed form: 1E15 prints all its digits while 1E16 takes an
  // exponent, and 0.0000001 stays fixed while 9.9E-8 does not. An exponent has a sign and at least
  // three digits, and negative zero loses its sign.
  const TextCase cases[] = {
      {3.14159265, "3.1415927"},
      {1.0 / 3.0, "0.3333333"},
      {2.5, "2.5"},
      {100.0, "100"},
      {-0.000123, "-0.000123"},
      {0.0000001, "0.0000001"},
      {1E15, "1000000000000000"},
      {1.5E20, "1.5E+020"},
      {1E16, "1E+016"},
      {0.00000001234, "1.234E-008"},
      {2E-300, "2E-300"},
      {123456789.12345679, "123456789.1234568"},
      {0.0, "0"},
      {-0.0, "0"},
      {9.9E-8, "9.9E-008"},
      {1.0000000000000002E15, "1E+015"},
      {-1.5, "-1.5"},
      {-1.5E20, "-1.5E+020"},
      // Rounding at the seventh decimal carries into the integer digits.
      {0.99999999, "1"},
      {9.99999999, "10"},
      {0.12345675, "0.1234568"},
      {1.7976931348623157E308, "1.797693134862316E+308"},
      {4.9406564584124654E-324, "4.940656458412465E-324"},
      {32768.0, "32768"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << c.text;
}

TEST(NumberToText, IntegersByTheDecimalRule) {
  EXPECT_EQ(integerToText(0), "0");
  EXPECT_EQ(integerToText(-32768), "-32768");
  EXPECT_EQ(integerToText(32767), "32767");
  EXPECT_EQ(integerToText(-7), "-7");
}

struct ScanCase {
  const char* text;
  bool isNumber;
  double value;
  // Expected for rejected texts too: "12a" is a number that stops at 2, while "1E+" is no number
  // and still reports 2.
  uint16_t scanLength;
};

class TextToNumber : public ::testing::Test {
 protected:
  Memory mem;
  Kernel k{mem};
};

TEST_F(TextToNumber, ReadsNumbersAndReportsWhereItStopped) {
  const ScanCase cases[] = {
      {"12", true, 12, 2},     {"-.5", true, -0.5, 3}, {"5.", true, 5, 2},
      {"+1e3", true, 1000, 4}, {"5.E2", true, 500, 4}, {"1.5e-3", true, 0.0015, 6},
      {"12a", true, 12, 2},    {"1+2", true, 1, 1},    {"1E5x", true, 1E5, 3},
      {"2e+2-", true, 200, 4}, {".", false, 0, 0},     {"1E", false, 0, 1},
      {"1E+", false, 0, 2},    {"1.2.3", false, 0, 2}, {"1E5.", false, 0, 2},
      {"+.", false, 0, 1},     {".e", false, 0, 0},    {" 1", false, 0, 0},
      {"", false, 0, 0},       {"-", false, 0, 1},     {"-1E", false, 0, 2},
      {"+x", false, 0, 1},     {"abc", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Preset to a value that no case expects, so a scan that failed to write the length, even for
    // the empty text, would be noticed.
    k.numbers.scanLength = 0xFFFF;
    const NumberScan scan = textToNumber(k, c.text);
    EXPECT_EQ(scan.isNumber, c.isNumber) << c.text;
    if (c.isNumber) {
      EXPECT_EQ(scan.value, c.value) << c.text;
      EXPECT_EQ(scan.end, c.scanLength) << c.text;
    }
    EXPECT_EQ(k.numbers.scanLength, c.scanLength) << c.text;
    // A malformed text is only reported through isNumber; it does not raise a kernel error.
    EXPECT_EQ(k.errorCode, 0) << c.text;
  }
}

TEST_F(TextToNumber, AccumulatesDigitByDigitThenScalesOnce) {
  // (v * 10 + c) - 48 for each digit, then one multiplication by pow(10, -f).
  double v = 0;
  // 31415926535 is far below 2^53, so the digits accumulate exactly and rounding enters only with
  // the scaling. That result may differ in its last bit from a correctly rounded literal, so the
  // expected value is computed the same way.
  for (char c : std::string("31415926535")) v = (v * 10.0 + c) - 48.0;
  EXPECT_EQ(textToNumber(k, "3.1415926535").value, v * std::pow(10.0, -10));
}

TEST_F(TextToNumber, MinusZeroIsNegativeZero) {
  const NumberScan scan = textToNumber(k, "-0");
  ASSERT_TRUE(scan.isNumber);
  EXPECT_EQ(scan.value, 0.0);
  // The comparison above holds for either zero; only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(scan.value));
}

TEST_F(TextToNumber, OutOfRangeValuesRaiseOverflow) {
  const std::string manyDigits(400, '9');
  // As signed 16-bit values, 40000 becomes -25536, which underflows to 0, and 70000 becomes 4464,
  // which overflows. Underflow raises the same error as overflow, and "0e400" overflows although
  // its digits are zero.
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"1E400", std::numeric_limits<double>::max()},
      {"-1E400", -std::numeric_limits<double>::max()},
      {"10e308", std::numeric_limits<double>::max()},
      {"1E-400", 0.0},
      {"0e400", std::numeric_limits<double>::max()},
      // Exponents beyond 16 bits wrap: either way the value leaves the range.
      {"1E40000", 0.0},
      {"1E70000", std::numeric_limits<double>::max()},
      // Too many digits to count in a double.
      {manyDigits.c_str(), std::numeric_limits<double>::max()},
  };
  for (const auto& c : cases) {
    k.errorCode = 0;
    const NumberScan scan = textToNumber(k, c.text);
    EXPECT_EQ(k.errorCode, 11) << c.text;
    EXPECT_EQ(scan.value, c.value) << c.text;
  }
  k.errorCode = 0;
  EXPECT_EQ(textToNumber(k, "1E308").value, 1E308);
  EXPECT_EQ(k.errorCode, 0);
}

TEST_F(TextToNumber, WholeTextRule) {
  double v = 0;
  EXPECT_TRUE(isWholeNumber(k, "1E1", v));
  EXPECT_EQ(v, 10.0);
  // One trailing blank is enough to fail, because the scan has to reach the end of the text.
  EXPECT_FALSE(isWholeNumber(k, "12 ", v));
  EXPECT_FALSE(isWholeNumber(k, "12a", v));
  EXPECT_EQ(k.numbers.scanLength, 2);
  EXPECT_FALSE(isWholeNumber(k, "", v));
}

}  // namespace
}  // namespace qv
