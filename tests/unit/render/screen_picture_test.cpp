// Screens drawn as pictures: cells against the font's glyphs and the
// colours, the ninth column, bright backgrounds, the monochrome attributes,
// and the PNG file decoded again.
#include "host/render/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "host/render/png_file.h"

namespace qv {
namespace {

class ScreenPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(loadConsoleFont(kDefaultConsoleFont, font_, why)) << why;
    cells_.assign(kScreenBytes, '\0');
    for (size_t i = 0; i < cells_.size(); i += 2) cells_[i] = ' ', cells_[i + 1] = 0x07;
  }
  void put(int col, int row, uint8_t ch, uint8_t attr) {
    cells_[(row * kTextColumns + col) * 2] = static_cast<char>(ch);
    cells_[(row * kTextColumns + col) * 2 + 1] = static_cast<char>(attr);
  }
  static uint8_t pixel(const std::vector<uint8_t>& p, int col, int row, int x, int y) {
    return p[(row * kGlyphRows + y) * kPictureWidth + col * kCellPixels + x];
  }
  bool fontBit(uint8_t ch, int x, int y) const { return (font_.glyphs[ch][y] >> (7 - x)) & 1; }
  // Every pixel of the cell as the glyph in `fg` on `bg`; the ninth column
  // as `ninth` says (true: the eighth repeated).
  void expectCell(const std::vector<uint8_t>& p, int col, int row, uint8_t ch, uint8_t fg,
                  uint8_t bg, bool ninth) {
    for (int y = 0; y < kGlyphRows; ++y) {
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(pixel(p, col, row, x, y), fontBit(ch, x, y) ? fg : bg)
            << "cell " << col << "," << row << " pixel " << x << "," << y;
      bool lit = ninth ? fontBit(ch, 7, y) : false;
      ASSERT_EQ(pixel(p, col, row, 8, y), lit ? fg : bg)
          << "cell " << col << "," << row << " ninth column, line " << y;
    }
  }
  ConsoleFont font_;
  std::string cells_;
};

TEST_F(ScreenPicture, CellsAreTheFontsGlyphsInTheirColours) {
  put(0, 0, 'A', 0x1E);     // yellow on blue
  put(79, 24, 0xC4, 0x4F);  // ─ white on red: the line runs on through the ninth column
  put(40, 12, 0xDB, 0x06);  // █ brown: the blocks of the range join up too
  put(41, 12, 0xB1, 0x70);  // ▒ is no line character: its ninth column stays background
  put(42, 12, 0xC0, 0x02);  // └ the range's first
  put(43, 12, 0xDF, 0x03);  // ▀ and last
  put(44, 12, 0xE0, 0x0A);  // α after it
  put(10, 5, 'x', 0x9C);    // bit 7: a bright background, not blinking
  std::vector<uint8_t> p = renderScreen(cells_, font_, Adapter::Colour);
  ASSERT_EQ(p.size(), size_t{720} * 400);
  expectCell(p, 0, 0, 'A', 14, 1, false);
  expectCell(p, 79, 24, 0xC4, 15, 4, true);
  expectCell(p, 40, 12, 0xDB, 6, 0, true);
  expectCell(p, 41, 12, 0xB1, 0, 7, false);
  expectCell(p, 42, 12, 0xC0, 2, 0, true);
  expectCell(p, 43, 12, 0xDF, 3, 0, true);
  expectCell(p, 44, 12, 0xE0, 10, 0, false);
  expectCell(p, 10, 5, 'x', 12, 9, false);
  expectCell(p, 1, 0, ' ', 7, 0, false);
}

TEST_F(ScreenPicture, MonochromeAttributes) {
  const struct {
    uint8_t attr;
    uint8_t fg, bg;
    bool underline;
  } cases[] = {
      {0x07, 7, 0, false}, {0x0F, 15, 0, false}, {0x01, 7, 0, true},  {0x09, 15, 0, true},
      {0x81, 7, 0, true},  {0x70, 0, 7, false},  {0x78, 0, 7, false}, {0xF0, 0, 15, false},
      {0x00, 0, 0, false}, {0x88, 0, 0, false},  {0x17, 7, 0, false}, {0x1F, 15, 0, false},
      {0x71, 7, 0, true},  {0x47, 7, 0, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) put(static_cast<int>(i), 3, 'g', cases[i].attr);
  std::vector<uint8_t> p = renderScreen(cells_, font_, Adapter::Mono);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int{c.attr});
    if (!c.underline) {
      expectCell(p, static_cast<int>(i), 3, 'g', c.fg, c.bg, false);
      continue;
    }
    for (int y = 0; y < kGlyphRows; ++y)
      for (int x = 0; x < kCellPixels; ++x) {
        bool lit = y == 14 || (x < 8 && fontBit('g', x, y));
        ASSERT_EQ(pixel(p, static_cast<int>(i), 3, x, y), lit ? c.fg : c.bg) << x << "," << y;
      }
  }
}

// The PNG file decoded by libpng: its size, its palette's colours where the
// picture has them, and 4 bits a pixel.
TEST_F(ScreenPicture, PngFileHoldsThePictureInThePcColours) {
  put(0, 0, 0xDB, 0x06);  // brown
  put(1, 0, ' ', 0x90);   // bright blue background
  put(2, 0, 0xDB, 0x0E);  // yellow
  put(3, 0, 0xDB, 0x08);  // dark grey
  std::string png, why;
  ASSERT_TRUE(screenPng(cells_, font_, Adapter::Colour, png, why)) << why;
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png[24], 4) << "bit depth";
  EXPECT_EQ(png[25], 3) << "palette colour";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 720 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(4, 8), (std::vector<int>{170, 85, 0}));
  EXPECT_EQ(at(13, 8), (std::vector<int>{85, 85, 255}));
  EXPECT_EQ(at(22, 8), (std::vector<int>{255, 255, 85}));
  EXPECT_EQ(at(31, 8), (std::vector<int>{85, 85, 85}));
  EXPECT_EQ(at(40, 8), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(at(719, 399), (std::vector<int>{0, 0, 0}));
}

TEST(PngFile, RefusesPixelsThatDoNotFillThePicture) {
  std::string png, why;
  EXPECT_FALSE(encodePng(std::vector<uint8_t>(10), 4, 4, png, why));
  EXPECT_NE(why, "");
  EXPECT_TRUE(encodePng(std::vector<uint8_t>(16, 15), 4, 4, png, why)) << why;
}

}  // namespace
}  // namespace qv
