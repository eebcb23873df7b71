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
#include <vector>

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

  // Output of the program. It reaches the filter and the emulator in
  // batches, when anything of the screen is asked for or much has come: text
  // that scrolls past in a batch costs little (see plainLinesOffScreen).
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
  // program drew it (characters, colours, attributes, character sets), then
  // set the program's output modes and put the cursor where it is, with the
  // program's pen, visibility and shape.
  std::string redraw();
  // The bytes that set the program's output modes (scroll region, origin
  // mode, autowrap, character sets), cursor position and pen.
  std::string outputState();
  // The program's cursor visibility and shape.
  std::string cursorLook();

  // A key as the BIOS gives it (scan code high, character low), sent to the
  // program as a terminal would send it. False for keys without a form.
  bool key(uint16_t biosWord);

 private:
  bool sendKey(uint16_t biosWord);
  bool plainLinesOffScreen(std::string_view bytes, size_t& from, size_t& to) const;
  void emulateOutput(std::string_view bytes);
  void mark(int kind, int value);
  void damaged(int startRow, int endRow, int startColumn, int endColumn);
  void moved(int destRow, int destColumn, int srcRow, int srcColumn, int rows, int columns);
  void switchScreens(bool alternate);
  void resizeRecord(int oldRows, int oldColumns, const std::vector<std::u32string>& oldText);
  std::vector<std::u32string> rowTexts();
  void compactPens();
  uint32_t& pen(int row, int column) { return pens_[alternate_][row * recordColumns_ + column]; }

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::function<void(std::string_view)> reply_;
  int rows_, columns_;
  bool answering_ = false, keying_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorVisible_ = true, altScreen_ = false;
  EmulatorFilter filter_;  // what of the output the emulator may see
  std::string pending_;    // output not yet emulated
  std::string filtered_;   // of it, what the emulator is to see
  bool shapeSet_ = false;  // the program chose a cursor shape
  int cursorShape_ = 1;
  bool cursorBlink_ = true;
  // The record beside the emulator: the number of the pen of each cell
  // (EmulatorFilter::pens), of the normal screen and the alternate one.
  std::vector<uint32_t> pens_[2];
  int recordRows_ = 0, recordColumns_ = 0;
  bool alternate_ = false;
  uint32_t currentPen_ = 0;
  bool screenChange_ = false;  // damage meanwhile is no drawing
};

// The PC colour (0-15, CGA order) nearest to an RGB colour.
uint8_t nearestPcColour(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace qv
