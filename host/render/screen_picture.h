// The 80 x 25 text screen as the PC's VGA shows it: 9 x 16 pixel cells,
// 720 x 400 pixels, each pixel one of the 16 PC colours.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/render/console_font.h"
#include "kernel/platform/text_display.h"

namespace qv {

inline constexpr int kCellPixels = 9;  // the font's 8 columns and a ninth
inline constexpr int kPictureWidth = kTextColumns * kCellPixels;
inline constexpr int kPictureHeight = kTextRows * kGlyphRows;

// How attributes are shown: the colour adapter's 16 colours, or the
// monochrome adapter's normal, intense, underlined, reverse and hidden text.
enum class Adapter { Colour, Mono };

// The picture of 4000 bytes of cells (character, attribute, row after row):
// kPictureWidth x kPictureHeight pixels, row after row, each the number of
// its colour in kPcColours. Attribute bit 7 is shown as a bright
// background, as with blinking off; the ninth column of a cell repeats the
// eighth for the line-drawing characters C0-DF and is background otherwise.
std::vector<uint8_t> renderScreen(std::string_view cells, const ConsoleFont& font, Adapter adapter);

}  // namespace qv
