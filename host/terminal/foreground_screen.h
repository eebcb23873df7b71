// The screen of the foreground program (the user's shell) as a terminal
// emulator keeps it, turned into the PC's 80 x 25 character/attribute cells;
// and PC keys turned into the bytes that program expects from a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kernel/platform/text_display.h"

struct VTerm;
struct VTermScreen;

namespace qv {

class ForegroundScreen {
 public:
  static constexpr int kRows = kTextRows;
  static constexpr int kColumns = kTextColumns;

  // `reply` receives what the terminal sends back to the program: encoded
  // keys and answers to its queries.
  explicit ForegroundScreen(std::function<void(std::string_view)> reply);
  ~ForegroundScreen();
  ForegroundScreen(const ForegroundScreen&) = delete;
  ForegroundScreen& operator=(const ForegroundScreen&) = delete;

  // Output of the program.
  void write(std::string_view bytes);

  // True once after something changed on the screen or the cursor moved.
  bool takeChanged();

  // Cell (row, column) as a PC cell: character low byte, attribute high byte.
  uint16_t cell(int row, int column) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }

  // A key as the BIOS gives it (scan code high, character low), sent to the
  // program as a terminal would send it. False for keys without a form.
  bool key(uint16_t biosWord);

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::function<void(std::string_view)> reply_;
  bool changed_ = true;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorVisible_ = true;
};

// The PC colour (0-15, CGA order) nearest to an RGB colour.
uint8_t nearestPcColour(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace qv
