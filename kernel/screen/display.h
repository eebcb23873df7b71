// Display access of the screen subsystem: the display type, the cell stores
// into display memory and the screen area, block copies, the retrace wait and
// the BIOS video services (scroll, cursor, shape, bell), reached through the
// vector the kernel found before hooking it.
#pragma once

#include <cstdint>

#include "kernel/platform/registers.h"
#include "kernel/screen/screen_state.h"

namespace qv {

struct Kernel;

// While one lives, the screen area is mapped into the expanded-memory page
// frame at its first use (screenAreaAddress), so an operation that never
// touches it maps nothing; the outermost one maps the program area back at its
// end if the screen area was mapped.
class ScreenAreaAccess {
 public:
  explicit ScreenAreaAccess(Kernel& k);
  ~ScreenAreaAccess();
  ScreenAreaAccess(const ScreenAreaAccess&) = delete;
  ScreenAreaAccess& operator=(const ScreenAreaAccess&) = delete;

 private:
  Kernel& k_;
};

// Reads the display type from the equipment word (bits 4-5 both set:
// monochrome at B000, status port 3BA) and, the first time, the screen save size.
void detectDisplay(Kernel& k);

// Linear addresses. Inside a ScreenAreaAccess the screen area is mapped first.
uint32_t screenAreaAddress(Kernel& k, uint16_t offset);
uint32_t displayAddress(const Kernel& k, int column, int row);
uint16_t windowMemoryStart(const Kernel& k);

// Waits for a horizontal retrace when retraceWait is set.
void waitRetrace(Kernel& k);

// Stores one cell (character low, attribute high) at a screen position, into
// the compositing buffer during off-screen drawing, else into display memory.
// Positions off the 80 x 25 screen are ignored.
void storeCell(Kernel& k, int column, int row, uint8_t character, uint8_t attribute);

// The compositing buffer to the display, in one block.
void showCompositingBuffer(Kernel& k);

// Calls the video services with the given registers.
void videoServices(Kernel& k, Registers& r);
// Scrolls the rectangle up (lines > 0) or down (lines < 0) on the display,
// filling with attr; 0 blanks it.
void scrollRectangle(Kernel& k, int lines, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                     uint8_t attr);
void setDisplayCursor(Kernel& k, uint8_t page, uint8_t column, uint8_t row);
void setDisplayCursorShape(Kernel& k, uint8_t start, uint8_t end);
void soundBell(Kernel& k);

}  // namespace qv
