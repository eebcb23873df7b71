// PSF console fonts: both versions, the Unicode table that puts glyphs in
// code page 437 order, gzip, refusals, and the font the pictures use.
#include "host/render/console_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "tests/unit/temporary_drive.h"

namespace qv {
namespace {

using Glyph = std::array<uint8_t, kGlyphRows>;

void le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A glyph whose rows all hold `bits`, told apart from the others by its first row.
std::string glyphBytes(uint8_t first, uint8_t bits) {
  std::string g(kGlyphRows, static_cast<char>(bits));
  g[0] = static_cast<char>(first);
  return g;
}

Glyph glyphOf(const std::string& bytes) {
  Glyph g{};
  for (int i = 0; i < kGlyphRows; ++i) g[i] = static_cast<uint8_t>(bytes[i]);
  return g;
}

std::string psf2(uint32_t count, uint32_t width, uint32_t height, const std::string& glyphs,
                 const std::string& table) {
  std::string f = "\x72\xB5\x4A\x86";
  le32(f, 0);
  le32(f, 32);
  le32(f, table.empty() ? 0 : 1);
  le32(f, count);
  le32(f, height * ((width + 7) / 8));
  le32(f, height);
  le32(f, width);
  return f + glyphs + table;
}

// 256 glyphs in byte order, glyph N's first row N, no Unicode table.
std::string psf1Plain() {
  std::string f = "\x36\x04";
  f += '\0';
  f += static_cast<char>(kGlyphRows);
  for (int n = 0; n < 256; ++n) f += glyphBytes(static_cast<uint8_t>(n), 0x18);
  return f;
}

TEST(ConsoleFont, UnicodeTablePutsGlyphsInCodePageOrder) {
  // Three glyphs out of code page 437 order: 'A' (with the sequence "B" plus
  // a combining mark, which gives B no glyph), the line U+2500 (byte C4)
  // also named by U+2501, and the face U+263A (byte 01).
  std::string glyphs = glyphBytes(1, 0x81) + glyphBytes(2, 0xFF) + glyphBytes(3, 0x3C);
  std::string table =
      "A\xFE"
      "B\xCC\x81\xFF"
      "\xE2\x94\x80\xE2\x94\x81\xFF"
      "\xE2\x98\xBA\xFF";
  ConsoleFont font;
  std::string why;
  ASSERT_TRUE(parseConsoleFont(psf2(3, 8, 16, glyphs, table), font, why)) << why;
  EXPECT_EQ(font.glyphs['A'], glyphOf(glyphBytes(1, 0x81)));
  EXPECT_EQ(font.glyphs[0xC4], glyphOf(glyphBytes(2, 0xFF)));
  EXPECT_EQ(font.glyphs[0x01], glyphOf(glyphBytes(3, 0x3C)));
  EXPECT_EQ(font.glyphs['B'], Glyph{}) << "a sequence's first character is not its glyph";
  EXPECT_EQ(font.glyphs[0x00], Glyph{}) << "the font has no glyph for it";
}

TEST(ConsoleFont, WithoutTableGlyphNIsByteNAndNarrowGlyphsLoseTheirPadding) {
  ConsoleFont font;
  std::string why;
  ASSERT_TRUE(parseConsoleFont(psf1Plain(), font, why)) << why;
  for (int n : {0, 0x41, 0xC4, 0xFF}) EXPECT_EQ(font.glyphs[n], glyphOf(glyphBytes(n, 0x18)));
  // 6 pixels wide: the two low bits of each row are padding.
  ASSERT_TRUE(parseConsoleFont(psf2(1, 6, 16, std::string(16, '\xFF'), ""), font, why)) << why;
  EXPECT_EQ(font.glyphs[0][5], 0xFC);
  EXPECT_EQ(font.glyphs[1], Glyph{}) << "past the font's glyphs";
}

TEST(ConsoleFont, GzipFilesAreInflatedAndFaultsNameTheFile) {
  test::TemporaryDrive dir("qv-font");
  std::string plain = psf1Plain();
  gzFile gz = gzopen((dir / "font.psf.gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, plain.data(), static_cast<unsigned>(plain.size())),
            static_cast<int>(plain.size()));
  gzclose(gz);
  ConsoleFont fromGzip, fromPlain;
  std::string why;
  ASSERT_TRUE(loadConsoleFont(dir / "font.psf.gz", fromGzip, why)) << why;
  ASSERT_TRUE(parseConsoleFont(plain, fromPlain, why));
  EXPECT_EQ(fromGzip.glyphs, fromPlain.glyphs);

  std::string broken = "\x1F\x8B\x08\x00garbage";
  std::FILE* f = std::fopen((dir / "broken.gz").c_str(), "wb");
  std::fwrite(broken.data(), 1, broken.size(), f);
  std::fclose(f);
  for (const char* name : {"broken.gz", "missing.psf"}) {
    std::string path = dir / name;
    EXPECT_FALSE(loadConsoleFont(path, fromGzip, why)) << name;
    EXPECT_NE(why.find(path), std::string::npos) << why;
  }
}

TEST(ConsoleFont, RefusesWhatIsNoUsableFont) {
  std::string plain = psf1Plain();
  std::string psf1Short14 = plain;
  psf1Short14[3] = 14;
  std::string badHeaderSize = psf2(1, 8, 16, std::string(16, 'x'), "");
  badHeaderSize[8] = '\x70';
  const struct {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"no magic", "hello", "not a PSF font"},
      {"8x14 glyphs", psf1Short14, "not 8x16"},
      {"16 wide", psf2(1, 16, 16, std::string(32, 'x'), ""), "not 8x16"},
      {"glyphs cut short", plain.substr(0, 1000), "truncated glyphs"},
      {"header past the end", badHeaderSize, "bad header size"},
      {"no glyphs", psf2(0, 8, 16, "", ""), "no glyphs"},
      {"huge count", psf2(0x40000000, 8, 16, std::string(16, 'x'), ""), "truncated glyphs"},
  };
  for (const auto& c : cases) {
    ConsoleFont font;
    std::string why;
    EXPECT_FALSE(parseConsoleFont(c.file, font, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

// The Debian font the pictures are drawn with is a code page 437 font.
TEST(ConsoleFont, DefaultFontHasTheCodePageGlyphs) {
  ConsoleFont font;
  std::string why;
  ASSERT_TRUE(loadConsoleFont(kDefaultConsoleFont, font, why)) << why;
  EXPECT_EQ(font.glyphs[' '], Glyph{});
  EXPECT_NE(font.glyphs['A'], Glyph{});
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(font.glyphs[0xDB], full) << "the full block";
  // The upper and the lower half blocks fill the cell between them.
  EXPECT_EQ(font.glyphs[0xDF][0], 0xFF);
  EXPECT_EQ(font.glyphs[0xDC][kGlyphRows - 1], 0xFF);
  for (int row = 0; row < kGlyphRows; ++row)
    EXPECT_EQ(font.glyphs[0xDF][row] ^ font.glyphs[0xDC][row], 0xFF) << row;
  int line = 0;
  for (uint8_t bits : font.glyphs[0xC4]) line += bits == 0xFF;
  EXPECT_EQ(line, 1) << "the horizontal line";
}

}  // namespace
}  // namespace qv
