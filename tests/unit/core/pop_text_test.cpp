/*
 * Checks popText, which takes the top value off the stack and leaves its text in a work buffer,
 * read through workText or, with a terminating NUL, through workTextZ.
 */
#include <cstring>

#include "kernel/core/number_text.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {
namespace {

using PopText = ExprTest;

TEST_F(PopText, NumbersBecomeTheirTexts) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {I(-32768), "-32768"}, {I(0), "0"},       {R(1.5E20), "1.5E+020"},
      {R(-0.25), "-0.25"},   {S("a.b"), "a.b"}, {S(""), ""},
  };
  for (const auto& c : cases) {
    push(c.value);
    ASSERT_TRUE(popText(k)) << c.value;
    EXPECT_EQ(workText(k), c.text);
    EXPECT_EQ(std::strlen(workTextZ(k)), workText(k).size());
  }
  EXPECT_TRUE(k.stack.empty());
}

TEST_F(PopText, TakesAtMost305Characters) {
  push(S(std::string(305, 'n')));
  ASSERT_TRUE(popText(k));
  EXPECT_EQ(workText(k), std::string(305, 'n'));
  // The terminator comes after the 305 characters, so the buffer needs room for 306 bytes.
  EXPECT_EQ(workTextZ(k)[305], '\0');

  push(S(std::string(306, 'x')));
  EXPECT_FALSE(popText(k));
  EXPECT_EQ(k.errorCode, 10);
  EXPECT_EQ(workText(k), std::string(305, 'n'));  // the buffer keeps its last text
}

TEST_F(PopText, ReadsAStringVariableWithoutNumericConversion) {
  // A round trip through a number would drop the leading zeros and give "7".
  push(S("007"));
  ASSERT_TRUE(popText(k));
  EXPECT_EQ(workText(k), "007");
}

}  // namespace
}  // namespace qv::test
