// Drawing text cells into pixels with a console font and the colour or
// monochrome adapter's attributes.
#include "host/render/screen_picture.h"

namespace qv {

namespace {

// The monochrome adapter's shades, as colour numbers of kPcColours.
constexpr uint8_t kBlack = 0, kNormal = 7, kIntense = 15;
// The scan line of the monochrome adapter's underline in a 16-line cell.
constexpr int kUnderlineRow = 14;

struct CellLook {
  uint8_t foreground = 0, background = 0;
  bool underline = false;
};

CellLook colourLook(uint8_t attr) {
  return {static_cast<uint8_t>(attr & 0x0F), static_cast<uint8_t>(attr >> 4), false};
}

// The monochrome adapter knows four kinds of text by the foreground and
// background bits (0x77): none lit (hidden), background 7 and foreground 0
// (reverse), foreground 1 (underlined), anything else normal. Bit 3 makes
// the text intense, bit 7 a reverse cell's background.
CellLook monoLook(uint8_t attr) {
  uint8_t kind = attr & 0x77;
  if (kind == 0x00) return {kBlack, kBlack, false};
  if (kind == 0x70) return {kBlack, (attr & 0x80) ? kIntense : kNormal, false};
  uint8_t fg = (attr & 0x08) ? kIntense : kNormal;
  return {fg, kBlack, (attr & 0x07) == 0x01};
}

}  // namespace

std::vector<uint8_t> renderScreen(std::string_view cells, const ConsoleFont& font,
                                  Adapter adapter) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      size_t at = static_cast<size_t>(row * kTextColumns + col) * 2;
      if (at + 1 >= cells.size()) return pixels;
      auto ch = static_cast<uint8_t>(cells[at]);
      auto attr = static_cast<uint8_t>(cells[at + 1]);
      CellLook look = adapter == Adapter::Mono ? monoLook(attr) : colourLook(attr);
      bool lineDrawing = ch >= 0xC0 && ch <= 0xDF;
      for (int y = 0; y < kGlyphRows; ++y) {
        unsigned bits = font.glyphs[ch][y];
        bits = bits << 1 | (lineDrawing ? bits & 1 : 0);  // nine columns, bit 8 leftmost
        if (look.underline && y == kUnderlineRow) bits = 0x1FF;
        uint8_t* out =
            &pixels[static_cast<size_t>(row * kGlyphRows + y) * kPictureWidth + col * kCellPixels];
        for (int x = 0; x < kCellPixels; ++x)
          out[x] = (bits >> (kCellPixels - 1 - x)) & 1 ? look.foreground : look.background;
      }
    }
  }
  return pixels;
}

}  // namespace qv
