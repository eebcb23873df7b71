// The register file of the virtual 8086, as interrupt handlers see and change it.
#pragma once

#include <cstdint>

namespace qv {

// The sixteen-bit fields are the only storage; the byte registers are computed from them, so code
// may mix ax with al() and ah() and both views agree. A call through an interrupt hands over this
// one object, and its results come back in the same fields.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0;
  uint16_t ip = 0;
  uint16_t flags = 0x0202;  // interrupts enabled

  // FLAGS bits.
  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kZero = 0x0040;
  static constexpr uint16_t kInterrupt = 0x0200;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  void setAl(uint8_t v) { ax = (ax & 0xFF00) | v; }
  // Replaces the high byte alone: with ax = 0x1234, setAh(0x56) keeps 0x0034 and adds 0x5600,
  // giving 0x5634.
  void setAh(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void setBl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void setBh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
  void setCl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void setCh(uint8_t v) { cx = (cx & 0x00FF) | (v << 8); }
  void setDl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void setDh(uint8_t v) { dx = (dx & 0x00FF) | (v << 8); }

  bool flag(uint16_t bit) const { return (flags & bit) != 0; }
  // Takes a mask such as kCarry, not a bit number. Setting kCarry on 0x0202 gives 0x0203.
  void setFlag(uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  bool carry() const { return flag(kCarry); }
  void setCarry(bool on) { setFlag(kCarry, on); }
  bool zero() const { return flag(kZero); }
  void setZero(bool on) { setFlag(kZero, on); }
};

}  // namespace qv
