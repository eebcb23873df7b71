/*
 * Writes character cells either straight into display memory or into a compositing buffer in the
 * screen area, and leaves scrolling, cursor and bell to the video BIOS. Code that touches the
 * screen area holds a ScreenAreaAccess, takes its addresses from screenAreaAddress and must not
 * use them after the outermost access has ended. detectDisplay has to run first, since the display
 * segment and status port come from it.
 */
#include "kernel/screen/display.h"

#include "kernel/dos/expanded_memory.h"
#include "kernel/kernel.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"

namespace qv {

ScreenAreaAccess::ScreenAreaAccess(Kernel& k) : k_(k) {
  ++k_.screen.areaMapDepth;
}

ScreenAreaAccess::~ScreenAreaAccess() {
  // The count drops before the test, so an inner access that ends leaves the mapping in place for
  // the outer one.
  if (--k_.screen.areaMapDepth == 0 && k_.screen.areaMapped) mapProgramArea(k_);
}

void detectDisplay(Kernel& k) {
  ScreenState& s = k.screen;
  const uint16_t equipment = k.mem.read16(bda::kSegment, bda::kEquipment);
  s.mono = (equipment & 0x30) == 0x30;
  s.displaySegment = s.mono ? layout::kMonoDisplay : layout::kColourDisplay;
  s.statusPort = s.mono ? 0x3BA : 0x3DA;
  if (!s.displayKnown) {
    // The window memory lies behind the image, so its size is fixed once.
    const uint8_t sel = s.screenSaveSelector;
    // This is the rule of screenSaveSize in startup.cpp, which sizes the screen area; the two must
    // agree.
    s.saveSize = sel == 0 ? 4096 : sel == 1 ? 16384 : (s.mono ? 4096 : 16384);
    s.displayKnown = true;
  }
}

uint32_t screenAreaAddress(Kernel& k, uint16_t offset) {
  if (k.screen.areaMapDepth != 0 && !k.screen.areaMapped) mapScreenArea(k);
  return Memory::linear(k.screen.areaSegment, 0) + offset;
}

// A cell takes two bytes: column 10, row 2 lies (2 * 80 + 10) * 2 = 340 bytes into the display.
uint32_t displayAddress(const Kernel& k, int column, int row) {
  return Memory::linear(k.screen.displaySegment, 0) +
         static_cast<uint32_t>((row * kTextColumns + column) * 2);
}

uint16_t windowMemoryStart(const Kernel& k) {
  return static_cast<uint16_t>(kUserImageOffset + k.screen.saveSize);
}

void waitRetrace(Kernel& k) {
  if (!k.screen.retraceWait || !k.machine) return;
  const uint16_t port = k.screen.statusPort;
  // A retrace already under way is waited out first, so the caller gets the whole of the next one.
  while (k.machine->in(port)&1) {
  }
  while (!(k.machine->in(port)&1)) {
  }
}

void storeCell(Kernel& k, int column, int row, uint8_t character, uint8_t attribute) {
  if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) return;
  const uint16_t cell = static_cast<uint16_t>(character | (attribute << 8));
  if (k.screen.offScreenDrawing) {
    k.mem.write16(screenAreaAddress(k, static_cast<uint16_t>(kCompositingOffset +
                                                             (row * kTextColumns + column) * 2)),
                  cell);
    return;
  }
  waitRetrace(k);
  k.mem.write16(displayAddress(k, column, row), cell);
}

void showCompositingBuffer(Kernel& k) {
  waitRetrace(k);
  k.mem.move(displayAddress(k, 0, 0), screenAreaAddress(k, kCompositingOffset), kScreenBytes);
}

void videoServices(Kernel& k, Registers& r) {
  if (!k.machine) return;
  // An empty saved pointer means no vector was stored, so the current one is used.
  const FarPtr at =
      k.screen.videoServices == FarPtr{} ? k.machine->vector(0x10) : k.screen.videoServices;
  k.machine->callHandler(at, r);
}

void scrollRectangle(Kernel& k, int lines, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                     uint8_t attr) {
  Registers r;
  // For lines = -3 this asks for function 7 with a count of 3. Zero goes to function 6, where a
  // count of 0 blanks the rectangle.
  r.setAh(lines < 0 ? 0x07 : 0x06);
  r.setAl(static_cast<uint8_t>(lines < 0 ? -lines : lines));
  r.setBh(attr);
  r.setCh(top);
  r.setCl(left);
  r.setDh(bottom);
  r.setDl(right);
  videoServices(k, r);
}

void setDisplayCursor(Kernel& k, uint8_t page, uint8_t column, uint8_t row) {
  Registers r;
  r.setAh(0x02);
  r.setBh(page);
  r.setDh(row);
  r.setDl(column);
  videoServices(k, r);
}

void setDisplayCursorShape(Kernel& k, uint8_t start, uint8_t end) {
  Registers r;
  r.setAh(0x01);
  r.setCh(start);
  r.setCl(end);
  videoServices(k, r);
}

void soundBell(Kernel& k) {
  Registers r;
  r.ax = 0x0E07;
  videoServices(k, r);
}

}  // namespace qv
