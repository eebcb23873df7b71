// The BIOS of the virtual PC: its interrupt handlers (video 0x10, equipment
// 0x11, serial 0x14, keyboard 0x16, printer 0x17, timer tick 0x08, keyboard
// interrupt 0x09, and the empty 0x1B and 0x1C) and the semantic operations
// behind them, which hosts and tests may call directly. All state lives in
// the BIOS data area and display memory.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

class Machine;

class Bios {
 public:
  explicit Bios(Machine& m) : m_(m) {}

  // Fills the BIOS data area and points the vectors at the BIOS handlers.
  void install();

  // Interrupt services: function in AH.
  void video(Registers& r);
  void keyboard(Registers& r);
  void printer(Registers& r);
  void serial(Registers& r);
  void timerInterrupt(Registers& r);
  void keyboardInterrupt(Registers& r);

  // --- Video ---------------------------------------------------------------
  void setMode(uint8_t mode);  // bit 7 set: keep display memory
  uint8_t mode() const;
  uint8_t activePage() const;
  void setActivePage(uint8_t page);
  void setCursor(uint8_t page, uint8_t row, uint8_t column);
  uint8_t cursorRow(uint8_t page) const;
  uint8_t cursorColumn(uint8_t page) const;
  void setCursorShape(uint8_t start, uint8_t end);
  // Scrolls the rectangle up (lines > 0) or down (lines < 0); 0 blanks it.
  void scroll(int lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
              uint8_t attribute, uint8_t page);
  void teletype(uint8_t character, uint8_t page);
  void writeCell(uint8_t page, uint8_t row, uint8_t column, uint8_t character,
                 std::optional<uint8_t> attribute);
  uint32_t pageAddress(uint8_t page) const;

  // --- Keyboard ------------------------------------------------------------
  // Adds a word to the BIOS key ring; false when the ring is full.
  bool storeKey(uint16_t word);
  // The first waiting key, without removing it.
  std::optional<uint16_t> peekKey() const;
  std::optional<uint16_t> readKey();
  uint8_t shiftFlags() const;

 private:
  // The BIOS's decoding of one keyboard code into shift state and a key word.
  void keyboardCode(uint8_t code);
  // Drops the enhanced-only keys at the head of the ring for functions 0x00
  // and 0x01, and returns the head translated for them.
  std::optional<uint16_t> plainHead();

  Machine& m_;
};

}  // namespace qv
