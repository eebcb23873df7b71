// putText and the cell-level operations on the current window: every byte the
// kernel or a program shows goes through here, with the in-band control codes
// (colour, cursor position, clearing, scrolling, cursor shape).
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct Kernel;

// Writes length bytes to the current window, obeying the control codes unless
// raw output is set. Shows the kernel screen and the hidden current window first.
void putText(Kernel& k, const uint8_t* text, uint16_t length);
void putText(Kernel& k, std::string_view text);
// putText over a zero-terminated string.
void putString(Kernel& k, const char* text);

// Writes the character with attr at the cursor without moving it.
void putCharInPlace(Kernel& k, uint8_t character);
// Blanks n cells from the cursor rightwards, stopping at the window's right column.
void clearCells(Kernel& k, uint16_t n);
// The display cursor to the window cursor, page 0.
void placeCursor(Kernel& k);
// The cursor shape with the monochrome conversion, stored and set on the display.
void setCursorShape(Kernel& k, uint8_t start, uint8_t end);

// The user screen image: count cells from (column, row) onward, row after row,
// cut at the last cell of the screen. Returns the cells read.
uint16_t readUserCells(Kernel& k, uint8_t column, uint8_t row, uint16_t count, uint8_t* characters,
                       uint8_t* attributes);
// Stores the characters from (column, row) onward and the attributes into the
// first cells, one each; the display shows the image at once while the kernel
// screen is hidden.
void writeUserCells(Kernel& k, uint8_t column, uint8_t row, const uint8_t* characters,
                    uint16_t characterCount, const uint8_t* attributes, uint16_t attributeCount);

// Blanks the window's inner area and homes the cursor (control code 0C).
void clearWindow(Kernel& k);

}  // namespace qv
