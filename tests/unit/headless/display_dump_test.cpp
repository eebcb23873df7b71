/*
 * Checks the conversions between code page 437 bytes and UTF-8, and the two dumps made of the
 * screen. The Cp437 cases compare exact strings, with one converter for the screen's view of a
 * byte and another for standard output. The dump case writes cells through the machine's BIOS,
 * then reads the same screen back as lines of text and as raw cells.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/cp437.h"
#include "host/display_dump.h"
#include "kernel/platform/bios.h"

namespace qv {
namespace {

TEST(Cp437, GlyphsAndControlBytes) {
  EXPECT_EQ(cp437::toUtf8("A\x01\x7F\xB0\xDB\xE1"), "A☺⌂░█ß");
  EXPECT_EQ(cp437::toUtf8(std::string("\x00\xFF", 2)), "  ");
  EXPECT_EQ(cp437::outputToUtf8("a\r\n\x82\x1A"), "a\r\né");
  // Bytes 0 and 255 stay out of the round trip: the check above shows both as blanks, as byte 32
  // is.
  for (int b = 1; b < 255; ++b) {
    EXPECT_EQ(cp437::fromUnicode(cp437::glyph(static_cast<uint8_t>(b))), b) << b;
  }
  std::string s = "é☺x";
  size_t pos = 0;
  EXPECT_EQ(cp437::decodeUtf8(s, pos), U'é');
  EXPECT_EQ(cp437::decodeUtf8(s, pos), U'☺');
  EXPECT_EQ(cp437::decodeUtf8(s, pos), U'x');
  // The first two bytes of a three-byte sequence: the decoder returns the lead byte itself and
  // moves on by one, so a loop over broken text still ends.
  std::string broken = "\xE2\x98";
  pos = 0;
  EXPECT_EQ(cp437::decodeUtf8(broken, pos), 0xE2u);
  EXPECT_EQ(pos, 1u);
}

// Standard output shows every byte as the screen does, but for the control
// bytes that keep their meaning and the two that show nothing; byte by byte
// and in one text of all 256.
TEST(Cp437, StandardOutputOfEveryByte) {
  std::string all;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string want = cp437::toUtf8(byte);
    if (b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D) want = byte;
    if (b == 0x00 || b == 0x1A) want.clear();
    EXPECT_EQ(cp437::outputToUtf8(byte), want) << b;
    all += byte;
    expected += want;
  }
  EXPECT_EQ(cp437::outputToUtf8(all), expected);
  EXPECT_EQ(cp437::outputToUtf8(""), "");
}

TEST(DisplayDump, RowsAsTextWithoutTrailingSpaces) {
  Machine m;
  m.bios().writeCell(0, 0, 0, 'C', 0x07);
  m.bios().writeCell(0, 0, 1, ':', 0x07);
  m.bios().writeCell(0, 2, 79, 0xC9, 0x1F);
  m.bios().writeCell(0, 3, 5, 0x00, 0x07);
  m.bios().writeCell(0, 3, 6, 'x', 0x07);
  std::string text = dumpScreenText(m);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "C:");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(79, ' ') + "╔");
  EXPECT_EQ(lines[3], "      x");
  std::string cells = dumpScreenCells(m);
  ASSERT_EQ(cells.size(), 4000u);
  EXPECT_EQ(cells[0], 'C');
  // Two bytes a cell, character then attribute: row 2, column 79 is cell 239, its attribute byte
  // 479.
  EXPECT_EQ(static_cast<uint8_t>(cells[2 * (2 * 80 + 79) + 1]), 0x1F);
}

}  // namespace
}  // namespace qv
