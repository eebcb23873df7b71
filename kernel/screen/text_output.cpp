/*
 * Turns a byte stream into cells, cursor moves and attribute changes in the active window record.
 * Each putText call first brings the kernel screen and a hidden current window into view, then
 * feeds the bytes one by one to a small state machine, or straight to the glyph path in raw
 * output. The state lives in ScreenState, so a control sequence may be split between calls. Cursor
 * moves change only the record until the loop ends; then the display cursor is set once and the
 * console stream flushed. The user-cell functions work instead on the saved image of the
 * interrupted program's screen.
 */
#include "kernel/screen/text_output.h"

#include <algorithm>
#include <cstring>

#include "kernel/kernel.h"
#include "kernel/screen/console_stream.h"
#include "kernel/screen/control_codes.h"
#include "kernel/screen/display.h"
#include "kernel/screen/windows.h"

namespace qv {
namespace {

// Output states: which parameter byte putText waits for.
enum : uint16_t {
  kNormal = 0,
  kLiteral = 1,        // after 00
  kColumnThenRow = 2,  // after 0E
  kRow = 3,
  kColumn = 4,      // after 0F
  kAttribute = 5,   // after 03
  kShapeStart = 6,  // after 04 and 06
  kShapeEnd = 7,
  kScrollFlag = 8,  // after 05
};

void writeGlyph(Kernel& k, uint8_t b) {
  const WindowRecord& w = k.screen.active;
  storeCell(k, w.cursorX, w.cursorY, b, w.attr);
}

// The column is kept. On the last row the text scrolls up, or, with scrolling off, the cursor
// stays and later text overwrites that row. A cursor below the window is moved one row up, back
// towards it.
void lineFeed(Kernel& k) {
  WindowRecord& w = k.screen.active;
  if (w.cursorY < w.bottom) {
    ++w.cursorY;
  } else if (w.cursorY == w.bottom) {
    if (w.scroll) scrollRectangle(k, 1, w.left, w.top, w.right, w.bottom, w.attr);
  } else {
    --w.cursorY;
  }
}

// True when the cursor went on to the next row.
bool advance(Kernel& k) {
  WindowRecord& w = k.screen.active;
  if (w.cursorX >= w.right) {
    w.cursorX = w.left;
    lineFeed(k);
    return true;
  }
  ++w.cursorX;
  return false;
}

void cursorUp(Kernel& k) {
  WindowRecord& w = k.screen.active;
  if (w.cursorY == w.top) {
    if (w.scroll) scrollRectangle(k, -1, w.left, w.top, w.right, w.bottom, w.attr);
  } else if (w.cursorY > 0) {  // never above the screen's first row
    --w.cursorY;
  }
}

// From the left column the cursor goes to the right column of the row above. In the top left
// corner cursorUp scrolls the contents down, or leaves the row as it is when scrolling is off.
void cursorLeft(Kernel& k) {
  WindowRecord& w = k.screen.active;
  if (w.cursorX == w.left) {
    w.cursorX = w.right;
    cursorUp(k);
  } else if (w.cursorX > 0) {
    --w.cursorX;
  }
}

// Tab stops are multiples of 8 in absolute screen columns, not counted from the window's left
// edge: column 1 goes to 8, and 8 to 16. With right = 78, column 72 would give 80, so the cursor
// wraps to the next row.
void tab(Kernel& k) {
  WindowRecord& w = k.screen.active;
  const int stop = (w.cursorX / 8 + 1) * 8;
  if (stop > w.right) {
    w.cursorX = w.left;
    lineFeed(k);
    if (streaming(k)) streamLineFeed(k);
  } else {
    // Must come before the cursor is updated, as the number of blanks is the distance from the old
    // column.
    if (streaming(k)) streamBlanks(k, stop - w.cursorX);
    w.cursorX = static_cast<uint8_t>(stop);
  }
}

// On a monochrome display scan lines are doubled, with 14 lowered to 13, so the default shape 6-7
// becomes 12-13.
uint8_t monochromeLine(const Kernel& k, uint8_t v) {
  if (!k.screen.mono) return v;
  v = static_cast<uint8_t>(v * 2);
  return v == 14 ? 13 : v;
}

void applyShape(Kernel& k, uint8_t start, uint8_t end) {
  k.screen.active.cursorStart = start;
  k.screen.active.cursorEnd = end;
  setDisplayCursorShape(k, start, end);
}

// The cell is written before the cursor advances, and the stream gets the glyph before the wrap
// that it causes.
void glyph(Kernel& k, uint8_t b) {
  writeGlyph(k, b);
  if (streaming(k)) streamGlyph(k, b);
  if (advance(k) && streaming(k)) streamWrap(k);
}

// One byte in output state 0: a glyph, or a control code of the table.
void normalByte(Kernel& k, uint8_t b) {
  ScreenState& s = k.screen;
  WindowRecord& w = s.active;
  if (b >= 0x20) return glyph(k, b);
  switch (b) {
    case control::kCarriageReturn:
      w.cursorX = w.left;
      if (streaming(k)) streamCarriageReturn(k);
      return;
    case control::kLineFeed:
    case control::kCursorDown:
      if (streaming(k)) streamLineFeed(k);
      return lineFeed(k);
    case control::kCursorRight:
      if (streaming(k)) streamBlanks(k, 1);
      if (advance(k) && streaming(k)) streamWrap(k);
      return;
    case control::kCursorLeft: return cursorLeft(k);
    case control::kBackspace:
      cursorLeft(k);
      writeGlyph(k, ' ');
      if (streaming(k)) streamBackspace(k);
      return;
    case control::kCursorTo: s.outputState = kColumnThenRow; return;
    case control::kCursorToColumn: s.outputState = kColumn; return;
    case control::kSetAttribute: s.outputState = kAttribute; return;
    case control::kClearToEndOfLine:
      for (int x = w.cursorX; x <= w.right; ++x) storeCell(k, x, w.cursorY, ' ', w.attr);
      return;
    case control::kTab: return tab(k);
    case control::kHome:
      w.cursorX = w.left;
      w.cursorY = w.top;
      return;
    case control::kLiteral: s.outputState = kLiteral; return;
    case control::kCursorUp: return cursorUp(k);
    case control::kBell: return soundBell(k);
    case control::kClearWindow: return clearWindow(k);
    case control::kCursorShapeRaw:
    case control::kCursorShape:
      // Both shape codes share the two parameter states, so this flag tells kShapeEnd whether to
      // skip the monochrome conversion.
      s.rawShape = b == control::kCursorShapeRaw;
      s.outputState = kShapeStart;
      return;
    case control::kScrollFlag: s.outputState = kScrollFlag; return;
    default: return glyph(k, b);  // 0B, 10-17, 1C-1F
  }
}

void outputByte(Kernel& k, uint8_t b) {
  ScreenState& s = k.screen;
  WindowRecord& w = s.active;
  const uint16_t state = s.outputState;
  // Reset before the dispatch, so a parameter state lasts for one byte unless the case below sets
  // a follow-up state.
  s.outputState = kNormal;
  switch (state) {
    case kNormal: return normalByte(k, b);
    case kLiteral: return glyph(k, b);
    case kColumnThenRow:
      s.savedColumn = b;
      s.outputState = kRow;
      return;
    case kRow:
      // Parameters are 0-based from the window's inner corner and are added as int, so large
      // values stop at the edge instead of wrapping round. With left = top = 1 and bottom = 23,
      // the bytes 5 and 30 give column 6, row 23.
      w.cursorY = static_cast<uint8_t>(std::min(w.top + b, int{w.bottom}));
      w.cursorX = static_cast<uint8_t>(std::min(w.left + s.savedColumn, int{w.right}));
      return;
    case kColumn: w.cursorX = static_cast<uint8_t>(std::min(w.left + b, int{w.right})); return;
    case kAttribute: w.attr = b; return;
    case kShapeStart:
      s.savedStartLine = b;
      s.outputState = kShapeEnd;
      return;
    case kShapeEnd:
      if (s.rawShape) return applyShape(k, s.savedStartLine, b);
      return applyShape(k, monochromeLine(k, s.savedStartLine), monochromeLine(k, b));
    case kScrollFlag: w.scroll = b; return;
    default: return normalByte(k, b);
  }
}

// Border titles are exempt, so that output from within drawBorder doesn't itself bring up the
// kernel screen.
void showIfHidden(Kernel& k) {
  if (!k.screen.kernelScreenShown && !k.screen.drawingBorder) showKernelScreen(k);
}

}  // namespace

void clearWindow(Kernel& k) {
  ScreenAreaAccess access(k);
  WindowRecord& w = k.screen.active;
  w.cursorX = w.left;
  w.cursorY = w.top;
  // Off-screen drawing blanks cell by cell through storeCell; otherwise a scroll by 0 lines blanks
  // the whole rectangle.
  if (k.screen.offScreenDrawing) {
    for (int y = w.top; y <= w.bottom; ++y)
      for (int x = w.left; x <= w.right; ++x) storeCell(k, x, y, ' ', w.attr);
  } else {
    scrollRectangle(k, 0, w.left, w.top, w.right, w.bottom, w.attr);
  }
}

void putText(Kernel& k, const uint8_t* text, uint16_t length) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  showIfHidden(k);
  if (s.current != 0 && s.windows[s.current].hidden && !s.drawingBorder)
    setWindowHidden(k, s.current, 0);
  // An empty text has still shown the screen and the window by now.
  if (length == 0) return;
  for (uint16_t i = 0; i < length; ++i) {
    // Raw bytes bypass the state machine, so a sequence left half finished stays pending until raw
    // output is off.
    if (k.interp.rawOutput) {
      glyph(k, text[i]);
    } else {
      outputByte(k, text[i]);
    }
  }
  placeCursor(k);
  flushStream(k);
}

void putText(Kernel& k, std::string_view text) {
  // Without the cap, a length of 65536 would become 0 in the cast.
  const size_t n = std::min<size_t>(text.size(), 0xFFFF);
  putText(k, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(n));
}

void putString(Kernel& k, const char* text) {
  putText(k, std::string_view(text));
}

void putCharInPlace(Kernel& k, uint8_t character) {
  ScreenAreaAccess access(k);
  showIfHidden(k);
  writeGlyph(k, character);
}

void clearCells(Kernel& k, uint16_t n) {
  ScreenAreaAccess access(k);
  showIfHidden(k);
  const WindowRecord& w = k.screen.active;
  // The loop has its own column counter, so the window cursor stays where it is.
  for (int x = w.cursorX; n > 0 && x <= w.right; ++x, --n) storeCell(k, x, w.cursorY, ' ', w.attr);
}

void placeCursor(Kernel& k) {
  setDisplayCursor(k, 0, k.screen.active.cursorX, k.screen.active.cursorY);
}

void setCursorShape(Kernel& k, uint8_t start, uint8_t end) {
  applyShape(k, monochromeLine(k, start), monochromeLine(k, end));
}

uint16_t readUserCells(Kernel& k, uint8_t column, uint8_t row, uint16_t count, uint8_t* characters,
                       uint8_t* attributes) {
  ScreenAreaAccess access(k);
  const int first = row * kTextColumns + column;
  // Cut to the cells left on the screen: from column 78 of row 24 on an 80 by 25 screen, first is
  // 1998 and at most 2 cells are read.
  const int n = std::clamp(int{count}, 0, kTextColumns * kTextRows - first);
  const uint32_t at = screenAreaAddress(k, kUserImageOffset) + static_cast<uint32_t>(first * 2);
  for (int i = 0; i < n; ++i) {
    characters[i] = k.mem.read8(at + static_cast<uint32_t>(i * 2));
    attributes[i] = k.mem.read8(at + static_cast<uint32_t>(i * 2 + 1));
  }
  return static_cast<uint16_t>(n);
}

void writeUserCells(Kernel& k, uint8_t column, uint8_t row, const uint8_t* characters,
                    uint16_t characterCount, const uint8_t* attributes, uint16_t attributeCount) {
  ScreenAreaAccess access(k);
  const int first = row * kTextColumns + column;
  const int n = std::clamp(int{characterCount}, 0, kTextColumns * kTextRows - first);
  // Attributes never reach past the characters written; cells beyond a keep their old attribute.
  const int a = std::min(int{attributeCount}, n);
  const uint32_t at = screenAreaAddress(k, kUserImageOffset) + static_cast<uint32_t>(first * 2);
  for (int i = 0; i < n; ++i) k.mem.write8(at + static_cast<uint32_t>(i * 2), characters[i]);
  for (int i = 0; i < a; ++i) k.mem.write8(at + static_cast<uint32_t>(i * 2 + 1), attributes[i]);
  if (!k.screen.kernelScreenShown) hideKernelScreen(k);
}

}  // namespace qv
