// Code page 437, the PC's character set, and UTF-8. The display dumps, DOS
// standard output and the terminal host all translate through this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cp437 {

// The Unicode character of each byte as the PC shows it on screen: the
// pictures for 0x01-0x1F, ⌂ for 0x7F; 0x00 and 0xFF are shown as a space.
char32_t glyph(uint8_t byte);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// Screen text: every byte as its glyph.
std::string toUtf8(std::string_view bytes);

// Text written to standard output: CR, LF, tab, bell, backspace and the
// end-of-file mark keep their control meaning; every other byte is its glyph.
std::string outputToUtf8(std::string_view bytes);

// The byte that shows a code point, if code page 437 has it.
std::optional<uint8_t> fromUnicode(char32_t cp);

// Decodes one UTF-8 character at `pos`, advancing it; an invalid byte is
// returned as itself.
char32_t decodeUtf8(std::string_view text, size_t& pos);

}  // namespace qv::cp437
