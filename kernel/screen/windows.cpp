/*
 * Manages overlapping text windows and switches the display between the user's picture and the
 * kernel's. k.screen.active is the working copy of the current window's record: storeActiveRecord
 * writes it to the table and loadRecord fetches another. closeWindow, selectWindow,
 * setWindowHidden and moveWindow share one order: saveWindowContents first, since the newest cells
 * of the current window may exist only on the display, then the table change, then redisplay to
 * rebuild the picture from the blocks.
 */
#include "kernel/screen/windows.h"

#include <algorithm>

#include "kernel/core/errors.h"
#include "kernel/kernel.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/display.h"
#include "kernel/screen/text_output.h"

namespace qv {
namespace {

uint16_t blockSize(const WindowRecord& w) {
  // Two bytes per cell, so a full 80 by 25 window takes 4000 bytes. freeBlock recomputes the size
  // from the table record, which must therefore still have the geometry the block was allocated
  // with.
  return static_cast<uint16_t>(w.outerWidth * w.outerHeight * 2);
}

// Copies a window's outer rectangle between its block and the display (or
// the compositing buffer), row by row.
enum class Copy { DisplayToBlock, BlockToBuffer, BufferToBlock };

void copyRectangle(Kernel& k, const WindowSlot& slot, Copy direction) {
  const WindowRecord& w = slot.record;
  uint32_t block = screenAreaAddress(k, slot.blockOffset);
  const uint32_t rowBytes = w.outerWidth * 2u;
  for (int y = w.outerTop; y < w.outerTop + w.outerHeight; ++y, block += rowBytes) {
    // The buffer is a full 80-column screen while the block has only the window's own columns.
    // With outerLeft 4 and outerTop 2 the first row starts (2 * 80 + 4) * 2 = 328 bytes into the
    // buffer, and the next one 160 bytes further.
    const uint32_t bufferRow = screenAreaAddress(
        k, static_cast<uint16_t>(kCompositingOffset + (y * kTextColumns + w.outerLeft) * 2));
    uint32_t from = block, to = bufferRow;
    if (direction == Copy::DisplayToBlock) {
      waitRetrace(k);
      from = displayAddress(k, w.outerLeft, y);
      to = block;
    } else if (direction == Copy::BufferToBlock) {
      from = bufferRow;
      to = block;
    }
    k.mem.move(to, from, rowBytes);
  }
}

void loadRecord(Kernel& k, uint16_t n) {
  // Overwrites the active record, so changes to it that storeActiveRecord has not yet put into the
  // table are lost.
  k.screen.current = n;
  k.screen.active = k.screen.windows[n].record;
}

void refreshCursor(Kernel& k) {
  placeCursor(k);
  setDisplayCursorShape(k, k.screen.active.cursorStart, k.screen.active.cursorEnd);
}

// Composes the kernel screen and shows it when the kernel screen is up.
void redisplay(Kernel& k) {
  composeScreen(k);
  if (k.screen.kernelScreenShown) showCompositingBuffer(k);
  refreshCursor(k);
}

bool allocateBlock(Kernel& k, uint16_t size, uint16_t& offset) {
  ScreenState& s = k.screen;
  // The free space is one piece behind the last block, because freeBlock closes every gap;
  // comparing with the total is enough. On failure neither offset nor heapUsed changes.
  if (s.windowMemorySize - s.heapUsed < size) return fail(k, err::kTooManyWindows);
  offset = static_cast<uint16_t>(windowMemoryStart(k) + s.heapUsed);
  s.heapUsed = static_cast<uint16_t>(s.heapUsed + size);
  return true;
}

// Frees window n's block; the blocks above it move down, so there are no holes.
void freeBlock(Kernel& k, uint16_t n) {
  ScreenState& s = k.screen;
  const uint16_t o = s.windows[n].blockOffset;
  const uint16_t size = blockSize(s.windows[n].record);
  // Zero marks the window as closed and also keeps its slot out of the loop below, which lowers
  // the offset of each block above the freed one.
  s.windows[n].blockOffset = 0;
  for (int i = 1; i <= kMaxWindows; ++i)
    if (s.windows[i].blockOffset >= o) s.windows[i].blockOffset -= size;
  const uint16_t top = static_cast<uint16_t>(windowMemoryStart(k) + s.heapUsed);
  const uint32_t base = screenAreaAddress(k, 0);
  // Offsets and bytes must move by the same amount. Freeing 200 bytes at 1000 with the heap ending
  // at 1500 moves the 300 bytes from 1200 down to 1000.
  if (top > o + size) k.mem.move(base + o, base + o + size, top - o - size);
  s.heapUsed = static_cast<uint16_t>(s.heapUsed - size);
}

void removeFromStack(ScreenState& s, uint16_t n) {
  auto end = s.stack.begin() + s.stackCount;
  auto it = std::find(s.stack.begin(), end, n);
  if (it == end) return;
  // Closes the gap without changing the order of the remaining windows, which is their drawing
  // order.
  std::copy(it + 1, end, it);
  --s.stackCount;
}

}  // namespace

bool isOpenWindow(const Kernel& k, uint16_t n) {
  // The range test comes first so that a number from outside the table never indexes it.
  return n >= 1 && n <= kMaxWindows && k.screen.windows[n].blockOffset != 0;
}

void storeActiveRecord(Kernel& k) {
  if (k.screen.current != 0) k.screen.windows[k.screen.current].record = k.screen.active;
}

void computeGeometry(Kernel& k) {
  WindowRecord& w = k.screen.active;
  // Limiting left to 78 and top to 24 leaves room for the minimum size of 2 by 1, so the cuts
  // below cannot undo it. Left 78 with width 10 becomes width 2 and right 79.
  w.left = std::min<uint8_t>(w.left, 78);
  w.top = std::min<uint8_t>(w.top, 24);
  w.width = std::max<uint8_t>(w.width, 2);
  if (w.height == 0) w.height = 1;
  if (w.left + w.width > kTextColumns) w.width = static_cast<uint8_t>(kTextColumns - w.left);
  if (w.top + w.height > kTextRows) w.height = static_cast<uint8_t>(kTextRows - w.top);
  w.right = static_cast<uint8_t>(w.left + w.width - 1);
  w.bottom = static_cast<uint8_t>(w.top + w.height - 1);
  if (!w.border) {
    w.outerLeft = w.left;
    w.outerTop = w.top;
    w.outerWidth = w.width;
    w.outerHeight = w.height;
    return;
  }
  // The border lies outside the inner area and exists only on sides with room for it. Left 10 and
  // width 20 give outerLeft 9 and outerWidth 22; left 0 and width 80 have no side lines, so
  // outerWidth stays 80.
  w.outerLeft = w.left > 0 ? w.left - 1 : w.left;
  w.outerTop = w.top > 0 ? w.top - 1 : w.top;
  w.outerWidth = static_cast<uint8_t>(w.width + (w.left > 0) + (w.right < 79));
  w.outerHeight = static_cast<uint8_t>(w.height + (w.top > 0) + (w.bottom < 24));
}

bool openWindow(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  uint16_t n = s.requestedNumber;
  // Zero asks for the lowest free number. recreateWindow passes its own number instead, to reopen
  // the window in the same slot.
  if (n == 0) {
    if (s.stackCount >= kMaxWindows) return fail(k, err::kTooManyWindows);
    n = 1;
    while (isOpenWindow(k, n)) ++n;
  }
  // The outer size must be final before blockSize uses it. This adjusts the active record even
  // when the allocation then fails.
  computeGeometry(k);
  uint16_t offset = 0;
  if (!allocateBlock(k, blockSize(s.active), offset)) return false;
  s.stack[s.stackCount++] = static_cast<uint8_t>(n);
  // Must be set before storeActiveRecord, which writes to the slot named by current; otherwise the
  // new record would overwrite the previous window's.
  s.current = n;
  s.windows[n].hidden = 0;
  s.windows[n].blockOffset = offset;
  s.active.scroll = 1;
  storeActiveRecord(k);
  drawBorder(k);
  clearWindow(k);
  placeCursor(k);
  return true;
}

void drawBorder(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  WindowRecord& w = s.active;
  // Drawing a title goes through the window's own cursor and attribute, so they are kept here and
  // put back at the end.
  const uint8_t savedX = w.cursorX, savedY = w.cursorY, savedAttr = w.attr;
  const auto& set = s.style.set;
  const uint8_t attr = set[0];
  w.attr = attr;
  s.borderLinesDrawn = 0;
  // Draws the line between the corners, then the title over it. The bit left in borderLinesDrawn,
  // 1 for top and 2 for bottom, tells vertical which corners to draw, so both horizontal lines
  // must come first.
  auto horizontal = [&](int row, const Title& title, uint8_t bit) {
    for (int x = w.left; x <= w.right; ++x) storeCell(k, x, row, set[5], attr);
    if (title.length) {
      w.cursorX = w.left;
      w.cursorY = static_cast<uint8_t>(row);
      s.drawingBorder = 1;
      putText(k, title.bytes.data(), title.length);
      s.drawingBorder = 0;
      w.attr = attr;
    }
    s.borderLinesDrawn |= bit;
  };
  auto vertical = [&](int column, uint8_t topCorner, uint8_t bottomCorner) {
    for (int y = w.top; y <= w.bottom; ++y) storeCell(k, column, y, set[6], attr);
    // Without a top or bottom line there is nothing to join, so a window at top 0 gets plain side
    // columns and no upper corners.
    if (s.borderLinesDrawn & 1) storeCell(k, column, w.outerTop, topCorner, attr);
    if (s.borderLinesDrawn & 2) storeCell(k, column, w.bottom + 1, bottomCorner, attr);
  };
  if (w.border) {
    if (w.top > 0) horizontal(w.outerTop, s.style.top, 1);
    if (w.bottom < 24) horizontal(w.bottom + 1, s.style.bottom, 2);
    if (w.left > 0) vertical(w.outerLeft, set[1], set[4]);
    if (w.right < 79) vertical(w.right + 1, set[2], set[3]);
  }
  w.attr = savedAttr;
  w.cursorX = savedX;
  w.cursorY = savedY;
  // recreateWindow sets offScreenDrawing so that building a window in the buffer does not mark the
  // kernel screen as shown.
  if (!s.offScreenDrawing) {
    s.kernelScreenShown = 1;
    refreshCursor(k);
  }
}

void saveWindowContents(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  // Comes first because copyRectangle takes the rectangle from the table slot, not from the active
  // record.
  storeActiveRecord(k);
  // The display holds this window's cells only while the kernel screen is up and the window is
  // visible. Copying at another time would fill the block with the user's picture or with other
  // windows.
  if (s.kernelScreenShown && isOpenWindow(k, s.current) && !s.windows[s.current].hidden)
    copyRectangle(k, s.windows[s.current], Copy::DisplayToBlock);
}

void composeScreen(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  const uint32_t image = screenAreaAddress(k, kUserImageOffset);
  const uint32_t buffer = screenAreaAddress(k, kCompositingOffset);
  k.mem.move(buffer, image, kScreenBytes);
  // Goes from the bottom of the stack to the top, so later windows cover earlier ones. The result
  // stays in the buffer until showCompositingBuffer is called.
  for (uint16_t i = 0; i < s.stackCount; ++i) {
    const WindowSlot& slot = s.windows[s.stack[i]];
    if (!slot.hidden) copyRectangle(k, slot, Copy::BlockToBuffer);
  }
}

void showKernelScreen(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  if (s.kernelScreenShown) return;
  if (!s.displayKnown) detectDisplay(k);
  if (s.stackCount == 0) {
    openWindow(k);  // the default window, drawn over the user's screen
  } else {
    composeScreen(k);
    showCompositingBuffer(k);
  }
  s.kernelScreenShown = 1;
  refreshCursor(k);
}

namespace {

// Video services 0x0F: the video mode in AL, the active page in BH.
Registers videoState(Kernel& k) {
  Registers r;
  r.setAh(0x0F);
  videoServices(k, r);
  return r;
}

// The user's cursor, shape and screen image back on the display.
void showUserImage(Kernel& k) {
  ScreenState& s = k.screen;
  // Puts back only cursor, shape and cells; restoreUserDisplay sets mode, page and palette before
  // calling this.
  setDisplayCursor(k, s.user.page, s.user.cursorColumn, s.user.cursorRow);
  setDisplayCursorShape(k, s.user.cursorStart, s.user.cursorEnd);
  waitRetrace(k);
  const uint32_t image = screenAreaAddress(k, kUserImageOffset);
  const uint32_t display = displayAddress(k, 0, 0);
  k.mem.move(display, image, s.saveSize);
}

}  // namespace

void hideKernelScreen(Kernel& k) {
  ScreenAreaAccess access(k);
  // Must run before the user's image overwrites the display and while kernelScreenShown is still
  // set, or the current window's cells would not be saved.
  saveWindowContents(k);
  showUserImage(k);
  k.screen.kernelScreenShown = 0;
}

void restoreUserDisplay(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  saveWindowContents(k);
  Registers r = videoState(k);
  // Setting a mode normally clears the screen, so it is done only when the mode differs, and
  // before the image is copied back.
  if (k.machine && r.al() != s.user.videoMode) {
    r.ax = s.user.videoMode;
    videoServices(k, r);
  }
  r.ax = static_cast<uint16_t>(0x0500 | s.user.page);
  videoServices(k, r);
  const uint16_t crt = k.mem.read16(bda::kSegment, bda::kCrtPort);
  // The colour-select register is five ports above the CRT base port, 0x3D9 for a base of 0x3D4.
  // The BIOS data byte is written as well because captureUserDisplay reads the value from there.
  if (k.machine) k.machine->out(static_cast<uint16_t>(crt + 5), s.user.palette);
  k.mem.write8(bda::kSegment, bda::kPalette, s.user.palette);
  showUserImage(k);
  s.kernelScreenShown = 0;
}

void captureUserDisplay(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  detectDisplay(k);
  Registers r = videoState(k);
  s.user.videoMode = r.al();
  s.user.page = r.bh();
  // Only AH changes: BH still holds the active page from the previous call, and service 0x03
  // reports the cursor of the page in BH.
  r.setAh(0x03);
  videoServices(k, r);
  s.user.cursorColumn = r.dl();
  s.user.cursorRow = r.dh();
  s.user.cursorStart = r.ch();
  s.user.cursorEnd = r.cl();
  s.user.palette = k.mem.read8(bda::kSegment, bda::kPalette);
  const uint32_t image = screenAreaAddress(k, kUserImageOffset);
  const uint32_t display = displayAddress(k, 0, 0);
  k.mem.move(image, display, s.saveSize);
}

void closeWindow(Kernel& k, uint16_t n) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  // The last window stays open, so the stack has a top to load after the removal.
  if (s.stackCount <= 1) return;
  saveWindowContents(k);
  // The display is unchanged in this case, so placing the cursor again is enough.
  if (!isOpenWindow(k, n)) return refreshCursor(k);
  removeFromStack(s, n);
  freeBlock(k, n);
  loadRecord(k, s.stack[s.stackCount - 1]);
  redisplay(k);
}

void selectWindow(Kernel& k, uint16_t n) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  saveWindowContents(k);
  // The contents were saved above even if nothing is switched. A hidden window can be selected and
  // stays hidden.
  if (n == s.current || !isOpenWindow(k, n)) return refreshCursor(k);
  removeFromStack(s, n);
  s.stack[s.stackCount++] = static_cast<uint8_t>(n);
  loadRecord(k, n);
  redisplay(k);
}

void setWindowHidden(Kernel& k, uint16_t n, uint16_t flag) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  // Only the low byte counts, so a flag of 256 means visible.
  const uint8_t hidden = static_cast<uint8_t>(flag);
  if (!isOpenWindow(k, n) || s.windows[n].hidden == hidden) return;
  // Runs before the flag changes because saveWindowContents goes by the old state: a window being
  // hidden is still saved, while one being shown keeps its block rather than taking cells that
  // belong to other windows.
  saveWindowContents(k);
  s.windows[n].hidden = hidden;
  redisplay(k);
}

namespace {

// The new inner position on one axis (S = screen size).
uint8_t movedPosition(uint16_t requested, bool bordered, int outerSize, int screenSize) {
  const int r = std::min<int>(requested, 255);
  const int d = bordered ? 1 : 0;
  // Position 0 would leave no column or row for the border.
  if (bordered && r == 0) return 1;
  // Keeps the outer rectangle on the screen. With a border, outer size 22 and screen size 80, a
  // request for 70 gives 69 + 22 = 91, so the result is 80 - 22 + 1 = 59 and the border ends in
  // column 79.
  if ((r - d) + outerSize >= screenSize) return static_cast<uint8_t>(screenSize - outerSize + d);
  return static_cast<uint8_t>(r);
}

}  // namespace

void moveWindow(Kernel& k, uint16_t n, uint16_t column, uint16_t row) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  if (!isOpenWindow(k, n)) return;
  saveWindowContents(k);
  const uint16_t remembered = s.current;
  WindowRecord& w = s.active;
  // computeGeometry works only on the active record, so window n borrows it. The current window's
  // record was stored just above and comes back through loadRecord, also after a refusal.
  w = s.windows[n].record;
  if (w.border && (w.top == 0 || w.bottom == 24 || w.left == 0 || w.right == 79)) {
    fail(k, err::kInvalidOperation);
  } else {
    const uint8_t left = movedPosition(column, w.outerLeft != w.left, w.outerWidth, kTextColumns);
    const uint8_t top = movedPosition(row, w.outerTop != w.top, w.outerHeight, kTextRows);
    // The cursor is kept in screen coordinates and must shift with the window: column 15 in a
    // window moved from left 10 to 59 becomes 64.
    w.cursorX = static_cast<uint8_t>(w.cursorX + left - w.left);
    w.cursorY = static_cast<uint8_t>(w.cursorY + top - w.top);
    w.left = left;
    w.top = top;
    computeGeometry(k);
    s.windows[n].record = w;
  }
  loadRecord(k, remembered);
  redisplay(k);
}

void recreateWindow(Kernel& k) {
  ScreenAreaAccess access(k);
  ScreenState& s = k.screen;
  if (s.stackCount == 0) return;  // no window yet: the active record is the default window
  const uint16_t n = s.current;
  s.requestedNumber = n;
  // Sizes the block by the table record, which still has the old geometry; the new one is in the
  // active record until openWindow stores it.
  freeBlock(k, n);
  // The current window is the top of the stack, so lowering the count removes it; openWindow
  // pushes it again.
  --s.stackCount;
  // Draws the screen without the old window, so that the new one is built over what lies beneath
  // it.
  composeScreen(k);
  s.offScreenDrawing = 1;
  const bool opened = openWindow(k);
  s.offScreenDrawing = 0;
  s.requestedNumber = 0;
  if (opened) {
    // The block holds the new, empty window even if the display never shows it.
    copyRectangle(k, s.windows[n], Copy::BufferToBlock);
  } else if (s.stackCount > 0) {
    // The window is gone if its new block did not fit, and the next one below becomes current.
    // With none left, current 0 turns storeActiveRecord into a no-op.
    loadRecord(k, s.stack[s.stackCount - 1]);
  } else {
    s.current = 0;
  }
  if (s.kernelScreenShown) showCompositingBuffer(k);
  refreshCursor(k);
}

}  // namespace qv
