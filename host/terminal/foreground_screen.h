// The screen of the foreground program (the user's shell) as a terminal
// emulator keeps it, at the user's terminal's size: in full fidelity, to draw
// it again on the user's terminal after the kernel covered it, and as the
// code page 437 view of its top-left 80 x 25 for the PC's display memory.
// Also PC keys turned into the bytes that program expects from a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/terminal/emulator_filter.h"
#include "kernel/platform/text_display.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace qv {

class ForegroundScreen {
 public:
  static constexpr int kRows = kTextRows;        // of the PC's view
  static constexpr int kColumns = kTextColumns;  // of the PC's view
  // What a character outside code page 437 shows as in the PC's view.
  static constexpr uint8_t kNoGlyph = '?';

  // `reply` receives what the terminal sends back to the program: encoded
  // keys always, answers to its queries only while answering is on (the
  // user's terminal answers them while it shows the program's output).
  ForegroundScreen(int rows, int columns, std::function<void(std::string_view)> reply);
  ~ForegroundScreen();
  ForegroundScreen(const ForegroundScreen&) = delete;
  ForegroundScreen& operator=(const ForegroundScreen&) = delete;

  // Output of the program. It reaches the emulator in batches, when anything
  // of the screen is asked for or much has come: text that scrolls past in a
  // batch costs nothing (see plainLinesOffScreen).
  void write(std::string_view bytes);
  void flush();
  void resize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  void setAnswering(bool on) { answering_ = on; }

  // Cell (row, column) of the view as a PC cell: character low byte,
  // attribute high byte; blank beyond the screen's size.
  uint16_t cell(int row, int column);
  int cursorRow() { return flush(), cursorRow_; }
  int cursorColumn() { return flush(), cursorColumn_; }
  bool cursorVisible() { return flush(), cursorVisible_; }
  bool altScreen() { return flush(), altScreen_; }

  // The bytes that draw the whole screen on a terminal of its size as the
  // program drew it (characters, colours, attributes), then put the cursor
  // where it is, with the program's pen, visibility and shape.
  std::string redraw();
  // The program's cursor visibility and shape.
  std::string cursorLook();

  // A key as the BIOS gives it (scan code high, character low), sent to the
  // program as a terminal would send it. False for keys without a form.
  bool key(uint16_t biosWord);

 private:
  bool sendKey(uint16_t biosWord);
  bool plainLinesOffScreen(std::string_view bytes, size_t& from, size_t& to) const;
  void noteScrollRegion(std::string_view bytes);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::function<void(std::string_view)> reply_;
  int rows_, columns_;
  bool answering_ = false, keying_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorVisible_ = true, altScreen_ = false;
  EmulatorFilter filter_;      // what of the output the emulator may see
  std::string pending_;        // output filtered, not yet emulated
  bool scrollRegion_ = false;  // the program scrolls part of the screen
  bool shapeSet_ = false;      // the program chose a cursor shape
  int cursorShape_ = 1;
  bool cursorBlink_ = true;
};

// The PC colour (0-15, CGA order) nearest to an RGB colour.
uint8_t nearestPcColour(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace qv
