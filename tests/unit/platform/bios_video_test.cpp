/*
 * Calls the BIOS services of a simulated machine through their interrupts and checks the outcome
 * in video memory, the BIOS data area and the returned registers. `video` loads the registers for
 * interrupt 0x10, while `rowText` and `attrAt` read back cells of the page being shown, so a check
 * sees what the display would show. Each test builds its own Machine, so no state passes from one
 * to the next. The last tests do the same for the timer tick and for the printer and serial
 * interrupts.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/platform/bios.h"
#include "kernel/platform/machine.h"
#include "unit/platform/interrupt_call.h"

namespace qv {
namespace {

// Row `row` of the visible page as text.
std::string rowText(const Machine& m, int row, int from = 0, int count = 80) {
  std::string s;
  for (int c = from; c < from + count; ++c) {
    // A cell is two bytes, the character and then its attribute, with 80 cells to a row: row 5,
    // column 16 starts at byte (5 * 80 + 16) * 2 = 832.
    s.push_back(static_cast<char>(m.memory().read8(m.visibleCells() + (row * 80 + c) * 2)));
  }
  return s;
}
uint8_t attrAt(const Machine& m, int row, int col) {
  return m.memory().read8(m.visibleCells() + (row * 80 + col) * 2 + 1);
}

void video(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  test::callInt(m, 0x10, {.ax = ax, .bx = bx, .cx = cx, .dx = dx});
}

// Gives each row its own letter, 'A' for row 0 up to 'Y' for row 24, so one character is enough to
// tell which row a line came from.
void fillRows(Machine& m) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      m.bios().writeCell(0, static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                         static_cast<uint8_t>('A' + row), 0x07);
    }
  }
}

TEST(BiosVideo, ScrollRectangleUpDownAndBlank) {
  Machine m;
  fillRows(m);
  // Up one line inside rows 2-5, columns 10-19, new line in attribute 0x1E.
  video(m, 0x0601, 0x1E00, 0x020A, 0x0513);
  // CX and DX pack the corners as row and column bytes: 0x020A is row 2, column 10, and 0x0513 is
  // row 5, column 19. Row 2 now shows row 3's 'D' and row 4 shows row 5's 'F'.
  EXPECT_EQ(rowText(m, 2, 10, 10), std::string(10, 'D'));
  EXPECT_EQ(rowText(m, 4, 10, 10), std::string(10, 'F'));
  EXPECT_EQ(rowText(m, 5, 10, 10), std::string(10, ' '));
  EXPECT_EQ(attrAt(m, 5, 10), 0x1E);
  EXPECT_EQ(rowText(m, 2, 9, 1), "C") << "outside the rectangle nothing moves";
  EXPECT_EQ(rowText(m, 2, 20, 1), "C");
  // Down two lines in rows 10-12.
  video(m, 0x0702, 0x7000, 0x0A00, 0x0C4F);
  // The rectangle spans all 80 columns (0x4F is 79). Only row 10's 'K' survives the move, landing
  // in row 12; the 'L' and 'M' rows are pushed out at the bottom.
  EXPECT_EQ(rowText(m, 10), std::string(80, ' '));
  EXPECT_EQ(rowText(m, 11), std::string(80, ' '));
  EXPECT_EQ(rowText(m, 12), std::string(80, 'K'));
  EXPECT_EQ(attrAt(m, 11, 79), 0x70);
  // AL = 0 blanks; so does a count of the rectangle's height or more.
  video(m, 0x0600, 0x0700, 0x1400, 0x1418);
  EXPECT_EQ(rowText(m, 20, 0, 25), std::string(25, ' '));
  // Five lines in a rectangle of three rows, 21 to 23, so nothing is left to move. Row 24 lies
  // just below it and must keep its 'Y'.
  video(m, 0x0705, 0x0700, 0x1500, 0x1718);
  EXPECT_EQ(rowText(m, 23, 0, 25), std::string(25, ' '));
  EXPECT_EQ(rowText(m, 24, 0, 1), "Y");
}

TEST(BiosVideo, TeletypeWrapsScrollsAndRings) {
  struct Bell : HostIo {
    int rings = 0;
    void bell() override { ++rings; }
  } host;
  Machine m({}, &host);
  Bios& bios = m.bios();
  bios.writeCell(0, 0, 0, 'T', 0x07);
  // Column 78 leaves room for exactly two characters on the bottom row, so 'y' has to cause both
  // the wrap and the scroll.
  bios.setCursor(0, 24, 78);
  bios.writeCell(0, 24, 0, ' ', 0x4F);  // the new line takes this cell's attribute
  for (char c : std::string("xy")) video(m, 0x0E00 | static_cast<uint8_t>(c));
  // The second character filled column 79: the line wrapped and the page scrolled.
  EXPECT_EQ(rowText(m, 23, 78, 2), "xy");
  EXPECT_EQ(rowText(m, 24), std::string(80, ' '));
  EXPECT_EQ(bios.cursorRow(0), 24);
  EXPECT_EQ(bios.cursorColumn(0), 0);
  EXPECT_NE(rowText(m, 0, 0, 1), "T");
  // 'a' and 'b' fill columns 0 and 1, the backspace steps back to column 1 without erasing, the
  // carriage return goes to column 0 and 'c' replaces 'a'. That leaves "cb" with the cursor in
  // column 1; the bell byte adds no cell.
  for (char c : std::string("ab\b\rc\a")) video(m, 0x0E00 | static_cast<uint8_t>(c));
  EXPECT_EQ(rowText(m, 24, 0, 3), "cb ");
  EXPECT_EQ(bios.cursorColumn(0), 1);
  EXPECT_EQ(host.rings, 1);
  EXPECT_EQ(attrAt(m, 24, 0), 0x4F) << "the scrolled-in line took the attribute at the cursor";
}

TEST(BiosVideo, ModesPagesCursorAndCharacterWrites) {
  Machine m;
  Registers r;
  r.setAh(0x0F);
  m.interrupt(0x10, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(m.memory().read16(bda::kSegment, bda::kCrtPort), 0x3D4);
  video(m, 0x0200, 0x0000, 0, 0x0510);  // row 5, column 16
  video(m, 0x0941, 0x001F, 3);          // 'A' three times in 0x1F
  EXPECT_EQ(rowText(m, 5, 16, 4), "AAA ");
  EXPECT_EQ(attrAt(m, 5, 18), 0x1F);
  r = Registers{};
  r.setAh(0x08);
  m.interrupt(0x10, r);
  // The attribute is the high byte and the character the low one. Function 0x09 wrote three cells
  // without moving the cursor, so DX below is still 0x0510.
  EXPECT_EQ(r.ax, 0x1F41);
  video(m, 0x0100, 0, 0x2000);  // cursor off
  r = Registers{};
  r.setAh(0x03);
  m.interrupt(0x10, r);
  EXPECT_EQ(r.dx, 0x0510);
  EXPECT_EQ(r.cx, 0x2000);
  // Page 1 is shown from B800:1000.
  video(m, 0x0501);
  EXPECT_EQ(m.visibleCells(), Memory::linear(0xB800, 0x1000));
  // The mode is already 3, yet setting it again must go back to page 0 as well as clear the cells.
  video(m, 0x0003);
  EXPECT_EQ(m.visibleCells(), Memory::linear(0xB800, 0));
  EXPECT_EQ(rowText(m, 5, 16, 3), "   ") << "a mode set clears the display";
}

TEST(BiosVideo, MonochromeMachine) {
  MachineOptions o;
  o.mono = true;
  Machine m(o);
  // No interrupt has been called yet, so construction alone must have filled in the data area for
  // the option.
  EXPECT_EQ(m.memory().read8(bda::kSegment, bda::kVideoMode), 7);
  EXPECT_EQ(m.memory().read16(bda::kSegment, bda::kEquipment) & 0x30, 0x30);
  EXPECT_EQ(m.memory().read16(bda::kSegment, bda::kCrtPort), 0x3B4);
  EXPECT_EQ(m.displaySegment(), 0xB000);
  video(m, 0x0E41);
  EXPECT_EQ(m.memory().read8(Memory::linear(0xB000, 0)), 'A');
  Registers r;
  m.interrupt(0x11, r);
  EXPECT_EQ(r.ax, m.memory().read16(bda::kSegment, bda::kEquipment));
}

TEST(BiosTimer, TickCountsAndRaisesTheUserTick) {
  Machine m;
  int userTicks = 0;
  m.setVector(0x1C, m.addHandler([&](Machine&, Registers&) { ++userTicks; }));
  uint32_t at = Memory::linear(bda::kSegment, bda::kTickCount);
  uint32_t before = m.memory().read32(at);
  for (int i = 0; i < 5; ++i) m.timerTick();
  EXPECT_EQ(m.memory().read32(at), before + 5);
  EXPECT_EQ(userTicks, 5);
  // One tick short of a full day: the next tick must wrap the count to zero and set the midnight
  // byte.
  m.memory().write32(at, bda::kTicksPerDay - 1);
  m.timerTick();
  EXPECT_EQ(m.memory().read32(at), 0u);
  EXPECT_EQ(m.memory().read8(bda::kSegment, bda::kMidnight), 1);
}

TEST(BiosDevices, PrinterAndSerialStatus) {
  struct Printer : HostIo {
    std::string printed;
    uint8_t printer(unsigned n, uint8_t byte) override {
      // Printers other than 0 get the base class's answer, which the caller sees as the time-out
      // bit in AH.
      if (n != 0) return HostIo::printer(n, byte);
      printed.push_back(static_cast<char>(byte));
      return 0x90;
    }
  } host;
  Machine m({}, &host);
  Registers r;
  r.ax = 0x0041;
  m.interrupt(0x17, r);
  EXPECT_EQ(r.ah(), 0x90);
  r.ax = 0x0042;
  r.dx = 1;
  m.interrupt(0x17, r);
  EXPECT_EQ(r.ah() & 0x01, 0x01) << "no second printer: time-out";
  EXPECT_EQ(host.printed, "A");
  r = Registers{};
  r.ax = 0x00BB;
  m.interrupt(0x14, r);
  EXPECT_EQ(r.ax, 0x6000);
}

}  // namespace
}  // namespace qv
