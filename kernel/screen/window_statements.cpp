// The window statements: open (three forms), close, select, hide or show,
// move, change the border flag, move and resize, change the border style.
#include <algorithm>
#include <cstring>

#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/screen/display.h"
#include "kernel/screen/text_output.h"
#include "kernel/screen/windows.h"

namespace qv {
namespace {

bool popTitle(Kernel& k, Title& title) {
  if (!popString(k)) return false;
  const uint16_t n = std::min<uint16_t>(k.opA.stringLength, kTitleMax);
  if (n) std::memcpy(title.bytes.data(), dataAt(k, k.opA.stringAddress), n);
  title.length = static_cast<uint8_t>(n);
  return true;
}

// Pops bottom title, top title and border set into the staging copies.
bool popBorderStyle(Kernel& k) {
  BorderStyle& staged = k.screen.staged;
  if (!popTitle(k, staged.bottom) || !popTitle(k, staged.top)) return false;
  if (!popString(k)) return false;
  staged.set = k.screen.style.set;
  if (k.opA.stringLength == kBorderSetSize) {
    std::memcpy(staged.set.data(), dataAt(k, k.opA.stringAddress), kBorderSetSize);
  } else if (k.opA.stringLength != 0) {
    return fail(k, err::kInvalidOperation);
  }
  return true;
}

// Pops height, width, row and column (low bytes) into the active record.
bool popRectangle(Kernel& k, uint8_t& column, uint8_t& row, uint8_t& width, uint8_t& height) {
  uint16_t h, w, r, c;
  if (!popCount(k, h) || !popCount(k, w) || !popCount(k, r) || !popCount(k, c)) return false;
  column = static_cast<uint8_t>(c);
  row = static_cast<uint8_t>(r);
  width = static_cast<uint8_t>(w);
  height = static_cast<uint8_t>(h);
  return true;
}

void setRectangle(Kernel& k, uint8_t column, uint8_t row, uint8_t width, uint8_t height) {
  WindowRecord& a = k.screen.active;
  a.left = column;
  a.top = row;
  a.width = width;
  a.height = height;
  computeGeometry(k);
}

void openStatement(Kernel& k, bool styled, uint8_t border) {
  if (styled && !popBorderStyle(k)) return;
  uint8_t column, row, width, height;
  if (!popRectangle(k, column, row, width, height)) return;
  ScreenAreaAccess access(k);  // one mapping for the whole statement
  saveWindowContents(k);
  showKernelScreen(k);
  saveWindowContents(k);  // the default window, when showKernelScreen just opened it
  setRectangle(k, column, row, width, height);
  if (styled) k.screen.style = k.screen.staged;
  k.screen.active.border = border;
  if (!openWindow(k) && k.screen.current != 0)
    k.screen.active = k.screen.windows[k.screen.current].record;
}

}  // namespace

// 0xE5: column, row, width, height, border set, top title, bottom title.
void opOpenWindowStyled(Kernel& k) {
  openStatement(k, true, 1);
}
// 0xE6: column, row, width, height; bordered, current border style.
void opOpenWindow(Kernel& k) {
  openStatement(k, false, 1);
}
// 0xE7: column, row, width, height; no border.
void opOpenWindowPlain(Kernel& k) {
  openStatement(k, false, 0);
}

// 0xE8: window.
void opCloseWindow(Kernel& k) {
  uint16_t n;
  if (popCount(k, n)) closeWindow(k, n);
}

// 0xE9: window.
void opSelectWindow(Kernel& k) {
  uint16_t n;
  if (popCount(k, n)) selectWindow(k, n);
}

// 0xEA: flag, window.
void opShowWindow(Kernel& k) {
  uint16_t n, flag;
  if (popCount(k, n) && popCount(k, flag)) setWindowHidden(k, n, flag);
}

// 0xEB: window, column, row.
void opMoveWindow(Kernel& k) {
  uint16_t n, column, row;
  if (popCount(k, row) && popCount(k, column) && popCount(k, n)) moveWindow(k, n, column, row);
}

// 0xE1: border flag of the current window; a change rebuilds it empty.
void opSetBorderFlag(Kernel& k) {
  uint16_t flag;
  if (!popCount(k, flag) || flag == k.screen.active.border) return;
  storeActiveRecord(k);
  k.screen.active.border = static_cast<uint8_t>(flag);
  computeGeometry(k);
  recreateWindow(k);
}

// 0xC3: column, row, width, height of the current window; contents cleared.
void opMoveCurrentWindow(Kernel& k) {
  storeActiveRecord(k);
  uint8_t column, row, width, height;
  if (!popRectangle(k, column, row, width, height)) return;
  setRectangle(k, column, row, width, height);
  recreateWindow(k);
}

// 0xC2: border set, top title, bottom title; the current border is redrawn.
void opSetBorderStyle(Kernel& k) {
  if (!popBorderStyle(k)) return;
  ScreenAreaAccess access(k);
  showKernelScreen(k);
  k.screen.style = k.screen.staged;
  drawBorder(k);
}

}  // namespace qv
