// The user's terminal as the PC's monitor: raw keyboard input, the alternate
// screen, and the 80 x 25 cells drawn with code page 437 glyphs and the 16 PC
// colours, redrawing only what changed. Everything is restored on close.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>

namespace qv {

struct CursorLook {
  int row = 0, column = 0;
  bool visible = true;
  bool block = false;  // else an underline
};

class UserTerminal {
 public:
  static constexpr int kCells = 80 * 25;

  ~UserTerminal() { close(); }

  // Takes the terminal (file descriptors 0 and 1); fails when they are no terminal.
  bool open(std::string& error);
  void close();
  bool isOpen() const { return open_; }

  // Rows and columns of the terminal now.
  void size(int& rows, int& columns) const;

  // Draws the cells (character, attribute pairs, row after row). With
  // `blink`, attribute bit 7 blinks; otherwise it brightens the background.
  void draw(const uint8_t* cells, const CursorLook& cursor, bool blink);
  // Draws everything at the next draw (after a resize, or output of others).
  void invalidate() { valid_ = false; }

 private:
  void emit(const std::string& s);

  bool open_ = false;
  termios saved_{};
  std::array<uint16_t, kCells> shown_{};
  bool valid_ = false;
  bool tooSmallShown_ = false;
  CursorLook shownCursor_{-1, -1, false, false};
};

// The SGR sequence for a PC attribute.
std::string attributeSgr(uint8_t attribute, bool blink);

}  // namespace qv
