// BIOS video services (interrupt 0x10) on the 80 x 25 text display.
#include <algorithm>

#include "kernel/platform/bios.h"
#include "kernel/platform/machine.h"
#include "kernel/platform/text_display.h"

namespace qv {

namespace {
constexpr uint8_t kColumns = kTextColumns, kRows = kTextRows;
constexpr uint16_t kPageBytes = 4096;  // an 80 x 25 page rounded up, as the colour adapter keeps it
constexpr uint8_t kBlank = 0x07;       // attribute of a cleared screen
}  // namespace

uint8_t Bios::mode() const {
  return m_.memory().read8(bda::kSegment, bda::kVideoMode);
}
uint8_t Bios::activePage() const {
  return m_.memory().read8(bda::kSegment, bda::kActivePage);
}

// Colour pages lie kPageBytes apart, so page 2 starts at offset 8192. Numbers above 7 wrap (9
// becomes 1), and a monochrome display has just page 0, whatever the caller passes.
uint32_t Bios::pageAddress(uint8_t page) const {
  if (m_.options().mono) page = 0;
  return Memory::linear(m_.displaySegment(), static_cast<uint16_t>((page & 7) * kPageBytes));
}

// Modes 0-3 (text, colour), 4-6 (graphics, colour) and 7 (monochrome text)
// exist; the machine's adapter decides which of them it can show: a
// monochrome adapter only mode 7, a colour one all but 7.
void Bios::setMode(uint8_t requested) {
  Memory& mem = m_.memory();
  // Bit 7 of the request asks to keep the display memory: 0x83 sets mode 3 without clearing.
  bool keep = (requested & 0x80) != 0;
  uint8_t mode = requested & 0x7F;
  bool mono = m_.options().mono;
  // A refused mode returns before the first write, so the BIOS data area goes on describing the
  // mode in force. The check also keeps the index into kModeSelect within its eight entries.
  if (mono ? mode != 7 : mode > 6) return;
  uint8_t columns = (mode <= 1 || mode == 4 || mode == 5) ? 40 : 80;
  mem.write8(bda::kSegment, bda::kVideoMode, mode);
  mem.write16(bda::kSegment, bda::kColumns, columns);
  mem.write16(bda::kSegment, bda::kPageSize, mode >= 4 && mode <= 6 ? 16384 : kPageBytes);
  mem.write16(bda::kSegment, bda::kPageOffset, 0);
  mem.write8(bda::kSegment, bda::kActivePage, 0);
  // Must be stored before setCursorShape below, which reads the port from here.
  mem.write16(bda::kSegment, bda::kCrtPort, mono ? 0x3B4 : 0x3D4);
  mem.write8(bda::kSegment, bda::kRows, kRows - 1);
  static constexpr uint8_t kModeSelect[] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};
  mem.write8(bda::kSegment, bda::kModeSelect, kModeSelect[mode]);
  m_.out(mono ? 0x3B8 : 0x3D8, kModeSelect[mode]);
  uint8_t palette = mode == 6 ? 0x3F : 0x30;
  mem.write8(bda::kSegment, bda::kPalette, palette);
  if (!mono) m_.out(0x3D9, palette);
  for (int p = 0; p < 8; ++p) mem.write16(bda::kSegment, bda::kCursorPos + 2 * p, 0);
  setCursorShape(mono ? 0x0B : 0x06, mono ? 0x0C : 0x07);
  if (!keep) {
    uint32_t base = Memory::linear(m_.displaySegment(), 0);
    // The colour size covers all eight pages of 4096 bytes, not just the visible one.
    uint32_t bytes = mono ? kPageBytes : 0x8000;
    bool text = mode <= 3 || mode == 7;
    if (text) {
      // Written in place: the display memory lies well below 1 MB.
      uint8_t* cells = mem.data() + base;
      for (uint32_t i = 0; i < bytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = kBlank;
      }
    } else {
      mem.fill(base, 0, bytes);
    }
  }
}

// Unlike pageAddress, which wraps the number, this ignores a page that does not exist and leaves
// the current one active.
void Bios::setActivePage(uint8_t page) {
  if (page > 7 || (m_.options().mono && page != 0)) return;
  Memory& mem = m_.memory();
  mem.write8(bda::kSegment, bda::kActivePage, page);
  mem.write16(bda::kSegment, bda::kPageOffset, static_cast<uint16_t>(page * kPageBytes));
}

void Bios::setCursor(uint8_t page, uint8_t row, uint8_t column) {
  // Row in the high byte, column in the low one; cursorRow and cursorColumn read them back
  // separately. The position is stored as given, even outside the screen; only the value for the
  // display controller is clamped.
  m_.memory().write16(bda::kSegment, static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7)),
                      static_cast<uint16_t>((row << 8) | column));
  // Each page remembers its own cursor, but the controller has one, so it follows the active page
  // only. Row 10, column 5 gives cell 805 (0x0325): 0x03 goes to register 0x0E and 0x25 to 0x0F.
  if ((page & 7) == activePage()) {
    uint16_t at = static_cast<uint16_t>(std::min<int>(row, kRows - 1) * kColumns +
                                        std::min<int>(column, kColumns - 1));
    uint16_t port = m_.memory().read16(bda::kSegment, bda::kCrtPort);
    m_.out(port, 0x0E);
    m_.out(port + 1, at >> 8);
    m_.out(port, 0x0F);
    m_.out(port + 1, at & 0xFF);
  }
}

uint8_t Bios::cursorRow(uint8_t page) const {
  return m_.memory().read8(bda::kSegment,
                           static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7) + 1));
}

uint8_t Bios::cursorColumn(uint8_t page) const {
  return m_.memory().read8(bda::kSegment, static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7)));
}

// The stored word is what function 0x03 returns in CX. Each register takes two writes, its index
// to the port and then its value to the port after it.
void Bios::setCursorShape(uint8_t start, uint8_t end) {
  m_.memory().write16(bda::kSegment, bda::kCursorShape, static_cast<uint16_t>((start << 8) | end));
  uint16_t port = m_.memory().read16(bda::kSegment, bda::kCrtPort);
  m_.out(port, 0x0A);
  m_.out(port + 1, start);
  m_.out(port, 0x0B);
  m_.out(port + 1, end);
}

void Bios::writeCell(uint8_t page, uint8_t row, uint8_t column, uint8_t character,
                     std::optional<uint8_t> attribute) {
  // Without this check column 80 would land in the first cell of the next row, and row 25 beyond
  // the visible cells.
  if (row >= kRows || column >= kColumns) return;
  uint32_t at = pageAddress(page) + (row * kColumns + column) * 2u;
  m_.memory().write8(at, character);
  if (attribute) m_.memory().write8(at + 1, *attribute);
}

// Positive lines move the window's text up, negative ones down, and 0 blanks it. Only cells inside
// the window change, and the corners are inclusive.
void Bios::scroll(int lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                  uint8_t attribute, uint8_t page) {
  bottom = std::min<uint8_t>(bottom, kRows - 1);
  right = std::min<uint8_t>(right, kColumns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // A shift by the full height or more leaves nothing to copy: a window of rows 5 to 9 is simply
  // blanked for 5 lines or more. This also keeps the blanking loops below inside the window.
  if (lines >= height || -lines >= height) lines = 0;
  Memory& mem = m_.memory();
  uint32_t base = pageAddress(page);
  auto cell = [&](int row, int col) { return base + (row * kColumns + col) * 2u; };
  auto copyRow = [&](int to, int from) {
    mem.move(cell(to, left), cell(from, left), (right - left + 1) * 2u);
  };
  auto blankRow = [&](int row) {
    for (int c = left; c <= right; ++c) mem.write16(cell(row, c), (attribute << 8) | ' ');
  };
  if (lines == 0) {
    for (int row = top; row <= bottom; ++row) blankRow(row);
  } else if (lines > 0) {
    // Goes downwards so that each source row is read before it is overwritten. With 2 lines on
    // rows 0 to 24, row 0 takes row 2, row 22 takes row 24, and rows 23 and 24 are blanked.
    for (int row = top; row + lines <= bottom; ++row) copyRow(row, row + lines);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blankRow(row);
  } else {
    int n = -lines;
    // The mirror case goes upwards from the bottom, for the same reason.
    for (int row = bottom; row - n >= top; --row) copyRow(row, row - n);
    for (int row = top; row < top + n; ++row) blankRow(row);
  }
}

// Teletype: BEL sounds, BS moves left within the row, CR to column 0, LF
// down (scrolling the page at the bottom with the attribute found at the
// cursor), everything else is written with the cell's attribute and advances.
void Bios::teletype(uint8_t character, uint8_t page) {
  int row = cursorRow(page), col = cursorColumn(page);
  auto lineFeed = [&] {
    if (++row >= kRows) {
      row = kRows - 1;
      // Read before scrolling, while the bottom row still holds its old cells. After a wrap col is
      // already 0, so the attribute comes from the row's first cell.
      uint8_t attr = m_.memory().read8(pageAddress(page) + (row * kColumns + col) * 2u + 1);
      scroll(1, 0, 0, kRows - 1, kColumns - 1, attr, page);
    }
  };
  switch (character) {
    case 0x07: m_.host().bell(); return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0D: col = 0; break;
    case 0x0A: lineFeed(); break;
    default:
      writeCell(page, static_cast<uint8_t>(row), static_cast<uint8_t>(col), character,
                std::nullopt);
      // The wrap happens at once: a character in the last column of the bottom row scrolls the
      // page immediately, not when the next one arrives.
      if (++col >= kColumns) {
        col = 0;
        lineFeed();
      }
      break;
  }
  setCursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

void Bios::video(Registers& r) {
  Memory& mem = m_.memory();
  switch (r.ah()) {
    case 0x00: setMode(r.al()); break;
    case 0x01: setCursorShape(r.ch(), r.cl()); break;
    case 0x02: setCursor(r.bh(), r.dh(), r.dl()); break;
    case 0x03: {
      r.dx = static_cast<uint16_t>((cursorRow(r.bh()) << 8) | cursorColumn(r.bh()));
      r.cx = mem.read16(bda::kSegment, bda::kCursorShape);
      break;
    }
    case 0x05: setActivePage(r.al()); break;
    case 0x06: scroll(r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh(), activePage()); break;
    case 0x07: scroll(-r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh(), activePage()); break;
    case 0x08: {
      uint8_t page = r.bh();
      uint32_t at = pageAddress(page) + (cursorRow(page) * kColumns + cursorColumn(page)) * 2u;
      // A cell holds its character first and its attribute second, so the word puts the character
      // in AL and the attribute in AH.
      r.ax = mem.read16(at);
      break;
    }
    case 0x09:
    case 0x0A: {
      // CX copies from the cursor on, without moving it.
      uint8_t page = r.bh();
      int at = cursorRow(page) * kColumns + cursorColumn(page);
      // The run continues over row ends but stops at the end of the page: from row 24, column 70,
      // a count of 20 writes 10 cells.
      for (int i = 0; i < r.cx && at + i < kColumns * kRows; ++i) {
        int pos = at + i;
        std::optional<uint8_t> attr;
        // Function 0x0A leaves attr empty, so writeCell keeps the colours already there.
        if (r.ah() == 0x09) attr = r.bl();
        writeCell(page, static_cast<uint8_t>(pos / kColumns), static_cast<uint8_t>(pos % kColumns),
                  r.al(), attr);
      }
      break;
    }
    case 0x0B:
      // BH = 0: background/border colour in BL (bits 0-4); BH = 1: palette.
      if (!m_.options().mono) {
        uint8_t v = mem.read8(bda::kSegment, bda::kPalette);
        if (r.bh() == 0) {
          v = static_cast<uint8_t>((v & 0xE0) | (r.bl() & 0x1F));
        } else {
          // Replaces bit 5 alone: 0x30 becomes 0x10 when BL is even and stays 0x30 when it is odd.
          v = static_cast<uint8_t>((v & 0xDF) | ((r.bl() & 1) << 5));
        }
        mem.write8(bda::kSegment, bda::kPalette, v);
        m_.out(0x3D9, v);
      }
      break;
    case 0x0E: teletype(r.al(), activePage()); break;
    case 0x0F:
      r.setAl(mode());
      r.setAh(static_cast<uint8_t>(mem.read16(bda::kSegment, bda::kColumns)));
      r.setBh(activePage());
      break;
    default: break;
  }
}

}  // namespace qv
