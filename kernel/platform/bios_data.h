// Offsets in the BIOS data area (segment 0x0040) and the fixed places of the
// virtual PC's memory map. The BIOS services and the guest read the same bytes.
#pragma once

#include <cstdint>

namespace qv::bda {

inline constexpr uint16_t kSegment = 0x0040;

inline constexpr uint16_t kComPorts = 0x00;       // 4 words: serial port bases
inline constexpr uint16_t kLptPorts = 0x08;       // 3 words: printer port bases
inline constexpr uint16_t kEquipment = 0x10;      // equipment word
inline constexpr uint16_t kMemorySizeKb = 0x13;   // conventional memory in KB
inline constexpr uint16_t kShiftFlags = 0x17;     // bit 0 right Shift .. bit 7 Insert
inline constexpr uint16_t kShiftFlags2 = 0x18;    // keys held: bit 0 left Ctrl, 1 left Alt, ...
inline constexpr uint16_t kKeyBufferHead = 0x1A;  // offset of the next key to read
inline constexpr uint16_t kKeyBufferTail = 0x1C;  // offset of the next free slot
inline constexpr uint16_t kKeyBufferDefault = 0x1E;
inline constexpr uint16_t kVideoMode = 0x49;
inline constexpr uint16_t kColumns = 0x4A;      // word
inline constexpr uint16_t kPageSize = 0x4C;     // word: bytes per display page
inline constexpr uint16_t kPageOffset = 0x4E;   // word: offset of the active page
inline constexpr uint16_t kCursorPos = 0x50;    // 8 words: (row << 8) | column per page
inline constexpr uint16_t kCursorShape = 0x60;  // word: (start << 8) | end
inline constexpr uint16_t kActivePage = 0x62;
inline constexpr uint16_t kCrtPort = 0x63;     // word: 0x3D4 colour, 0x3B4 monochrome
inline constexpr uint16_t kModeSelect = 0x65;  // last value written to the mode port
inline constexpr uint16_t kPalette = 0x66;     // last value written to the colour-select port
inline constexpr uint16_t kTickCount = 0x6C;   // dword: ticks since midnight
inline constexpr uint16_t kMidnight = 0x70;    // set when the tick count wrapped at midnight
inline constexpr uint16_t kBreakFlag = 0x71;   // bit 7: Ctrl+Break was pressed
inline constexpr uint16_t kPrinterTimeout = 0x78;
inline constexpr uint16_t kKeyBufferStart = 0x80;  // word: first byte of the key ring
inline constexpr uint16_t kKeyBufferEnd = 0x82;    // word: one past its last byte
inline constexpr uint16_t kRows = 0x84;            // rows on screen minus one
inline constexpr uint16_t kKeyboardFlags3 = 0x96;  // bit 1: the last code was the E0 prefix

// Ticks per day of the 18.2 Hz clock (1193180 / 65536 Hz).
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace qv::bda

namespace qv::layout {

// Segments of the virtual PC's own code and data. Everything the guest may
// allocate lies between kArenaStart and kArenaEnd (640 KB).
inline constexpr uint16_t kDosSegment = 0x0070;  // DOS data: inside-DOS byte, ...
inline constexpr uint16_t kEmsSegment = 0x0100;  // the expanded-memory driver's header
inline constexpr uint16_t kArenaStart = 0x0200;  // first memory control block
inline constexpr uint16_t kArenaEnd = 0xA000;
inline constexpr uint16_t kColourDisplay = 0xB800;
inline constexpr uint16_t kMonoDisplay = 0xB000;
inline constexpr uint16_t kEmsFrame = 0xE000;        // four 16 KB physical pages
inline constexpr uint16_t kBiosSegment = 0xF000;     // the BIOS's handlers
inline constexpr uint16_t kHandlerSegment = 0xF800;  // handlers registered without an address

}  // namespace qv::layout
