// The user's terminal under the kernel: raw keyboard input, the foreground's
// output passed on as it is, and the kernel's 80 x 25 cells drawn over its
// top-left corner with code page 437 glyphs and the 16 PC colours while the
// kernel shows its screen, redrawing only what changed.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct CursorLook {
  int row = 0, column = 0;
  bool visible = true;
  bool block = false;  // else an underline
  bool operator==(const CursorLook&) const = default;
};

class UserTerminal {
 public:
  static constexpr int kRows = 25, kColumns = 80;
  static constexpr int kCells = kRows * kColumns;

  ~UserTerminal() { close(); }

  // Whether file descriptors 0 and 1 are a terminal; if not, says so in `error`.
  static bool usable(std::string& error);
  // Takes the terminal (file descriptors 0 and 1) into raw mode; fails when
  // they are no terminal. Signals and crashes put it back (terminal_signals.h).
  bool open(std::string& error);
  void close();
  bool isOpen() const { return open_; }

  // Rows and columns of the terminal now.
  void size(int& rows, int& columns) const;

  // Bytes as they are (the foreground's output, or a redraw of its screen).
  void write(std::string_view bytes);

  // The kernel's screen: taken over (on the alternate screen when `ownScreen`,
  // else over what is shown), drawn, given back. After `endKernelScreen` the
  // caller draws the foreground again.
  void beginKernelScreen(bool ownScreen);
  void endKernelScreen();
  bool kernelScreen() const { return kernelScreen_; }
  // Draws the cells (character, attribute pairs, row after row) as far as the
  // terminal is large, in a known state of the terminal's modes (the
  // caller sets the foreground's again); nothing when nothing changed. With `blink`, attribute
  // bit 7 blinks; otherwise it brightens the background.
  void draw(const uint8_t* cells, const CursorLook& cursor, bool blink);
  // Draws everything at the next draw (after a resize).
  void invalidate() { valid_ = false; }

 private:
  bool open_ = false;
  termios saved_{};
  bool kernelScreen_ = false, ownScreen_ = false;
  std::array<uint16_t, kCells> shown_{};
  bool valid_ = false;
  int noteRow_ = -1;  // the row that says what size shows everything, while it does
  CursorLook shownCursor_{-1, -1, false, false};
};

// The SGR sequence for a PC attribute.
std::string attributeSgr(uint8_t attribute, bool blink);

// The line that says what size shows all of the kernel's screen.
std::string sizeNote(int rows, int columns);

}  // namespace qv
