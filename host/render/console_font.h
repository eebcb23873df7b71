// An 8 x 16 console font in the PSF format of the Linux console (version 1
// or 2, gzip-compressed or not), its glyphs put in code page 437 order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kGlyphRows = 16;

// The VGA-style code page 437 font of Debian's console-data package.
inline constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/default8x16.psf.gz";

struct ConsoleFont {
  // The glyph of each code page 437 byte: one byte a row, top to bottom, the
  // leftmost pixel in bit 7.
  std::array<std::array<uint8_t, kGlyphRows>, 256> glyphs{};
};

// The font a PSF file holds. With a Unicode table, each byte gets the glyph
// of its code page 437 character (a byte whose character the font lacks
// stays blank); without one, glyph N is byte N. Only glyphs 16 rows high
// and at most 8 pixels wide are taken.
bool parseConsoleFont(std::string_view file, ConsoleFont& font, std::string& why);

// parseConsoleFont of the file at `path`, inflated first when it is gzip;
// `why` names the file.
bool loadConsoleFont(const std::string& path, ConsoleFont& font, std::string& why);

}  // namespace qv
