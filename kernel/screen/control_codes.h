// The control codes console output obeys (bytes below 0x20 in output state
// 0); the bytes that follow some of them are their operands.
#pragma once

#include <cstdint>

namespace qv::control {

inline constexpr uint8_t kLiteral = 0x00;  // the next byte is a glyph
inline constexpr uint8_t kHome = 0x01;     // top left of the window
inline constexpr uint8_t kClearToEndOfLine = 0x02;
inline constexpr uint8_t kSetAttribute = 0x03;    // attribute
inline constexpr uint8_t kCursorShapeRaw = 0x04;  // start line, end line
inline constexpr uint8_t kScrollFlag = 0x05;      // flag
inline constexpr uint8_t kCursorShape = 0x06;     // start, end (monochrome lines)
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kClearWindow = 0x0C;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kCursorTo = 0x0E;        // column, row
inline constexpr uint8_t kCursorToColumn = 0x0F;  // column
inline constexpr uint8_t kCursorUp = 0x18;
inline constexpr uint8_t kCursorDown = 0x19;  // as a line feed
inline constexpr uint8_t kCursorRight = 0x1A;
inline constexpr uint8_t kCursorLeft = 0x1B;

}  // namespace qv::control
