// The layout of an instruction list: the encodings it chooses, the pool and
// the labels, and its errors, typed so that a caller tells them apart
// without reading their text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/layout.h"

namespace qv {
namespace {

TEST(Layout, ShortestPushesOnePooledCopyAndResolvedAddresses) {
  const std::vector<Item> items = {
      integerPush(7),   integerPush(200),        integerPush(-1),
      integerPush(300), textPush("ab"),          labelItem("x"),
      textPush("ab"),   jump(Opcode::GOTO, "x"), withNumber(Opcode::ON_GOTO, 2),
      addressItem("x"), addressItem({}, 0x1234), withReal(Opcode::pushReal, 0.5),
  };
  ProgramLayout out = layOut(items, {.present = false});
  ASSERT_TRUE(out.ok()) << out.errors[0].message();
  const std::vector<uint8_t> expected = {0x1B,              // push7
                                         0x1E, 200,         // pushByte
                                         0x1F, 0xFF, 0xFF,  // pushInteger -1
                                         0x1F, 0x2C, 0x01,  // pushInteger 300
                                         0x23, 0x21, 0x00,  // x: at 12; the text at 33
                                         0x23, 0x21, 0x00,  // the same copy
                                         0x8F, 0x0C, 0x00,  // GOTO x
                                         0xCB, 2,    0x0C, 0x00, 0x34, 0x12,  // ON_GOTO x, 0x1234
                                         0x20, 0,    0,    0,    0,    0,
                                         0,    0xE0, 0x3F,  // pushReal 0.5
                                         2,    'a',  'b'};
  EXPECT_EQ(out.program, expected);

  ProgramLayout withHeader = layOut(items, {.common = 3});
  ASSERT_TRUE(withHeader.ok());
  EXPECT_EQ(std::string(withHeader.program.begin(), withHeader.program.begin() + 6),
            std::string("qVrt\x06\x03", 6));
}

// An integer push means its value: one beyond 16 bits is a real push, as the
// text form of the same list assembles.
TEST(Layout, AnIntegerBeyondSixteenBitsIsPushedAsAReal) {
  for (int64_t value : {65535LL, -32769LL, 214013LL}) {
    const std::vector<Item> integer = {integerPush(value)};
    const std::vector<Item> real = {withReal(Opcode::pushReal, static_cast<double>(value))};
    ProgramLayout out = layOut(integer, {.present = false});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.program, layOut(real, {.present = false}).program) << value;
  }
}

TEST(Layout, ErrorsAreTypedWithTheirLineAndSubject) {
  auto at = [](Item item, int line) {
    item.line = line;
    return item;
  };
  struct Case {
    std::vector<Item> items;
    LayoutFault fault;
    int line;
    std::string label;
    size_t bytes;
  };
  const Case kCases[] = {
      {{at(labelItem("a"), 1), at(labelItem("a"), 2)}, LayoutFault::LabelDefinedTwice, 2, "a", 0},
      {{at(jump(Opcode::GOTO, "nowhere"), 4)}, LayoutFault::UndefinedLabel, 4, "nowhere", 0},
      {{at(textPush(std::string(256, 'x')), 5)}, LayoutFault::TextTooLong, 5, "", 256},
      {std::vector<Item>(kMaxBodySize + 1, at(operation(Opcode::add), 6)),
       LayoutFault::BodyTooLarge, 6, "", kMaxBodySize + 1},
  };
  for (const Case& c : kCases) {
    ProgramLayout out = layOut(c.items);
    ASSERT_EQ(out.errors.size(), 1u) << c.items.size();
    EXPECT_EQ(out.errors[0].fault, c.fault);
    EXPECT_EQ(out.errors[0].line, c.line);
    EXPECT_EQ(out.errors[0].label, c.label);
    EXPECT_EQ(out.errors[0].bytes, c.bytes);
  }
  // Without a header the body is a fragment: its size is not limited here.
  EXPECT_TRUE(
      layOut(std::vector<Item>(kMaxBodySize + 1, operation(Opcode::add)), {.present = false}).ok());
}

}  // namespace
}  // namespace qv
