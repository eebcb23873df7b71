// The keyboard: the BIOS keyboard interrupt (0x09), which turns the codes of
// port 0x60 into shift state and words in the key ring of the BIOS data area,
// and the keyboard services (0x16) that read the ring.
#include "kernel/platform/bios.h"
#include "kernel/platform/machine.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {

namespace {

constexpr uint16_t kAltKeypad = 0x19;    // BDA: value typed so far on the keypad with Alt held
constexpr uint8_t kE0Seen = 0x02;        // BDA 0x96 bit 1
constexpr uint8_t kHeldCapsLock = 0x40;  // BDA 0x18 bit 6
constexpr uint8_t kHeldNumLock = 0x20;   // BDA 0x18 bit 5

int keypadDigit(uint8_t scan) {
  switch (scan) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
  }
}

}  // namespace

uint8_t Bios::shiftFlags() const {
  return m_.memory().read8(bda::kSegment, bda::kShiftFlags);
}

bool Bios::storeKey(uint16_t word) {
  Memory& mem = m_.memory();
  uint16_t start = mem.read16(bda::kSegment, bda::kKeyBufferStart);
  uint16_t end = mem.read16(bda::kSegment, bda::kKeyBufferEnd);
  uint16_t head = mem.read16(bda::kSegment, bda::kKeyBufferHead);
  uint16_t tail = mem.read16(bda::kSegment, bda::kKeyBufferTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= end) next = start;
  if (next == head) return false;
  mem.write16(bda::kSegment, tail, word);
  mem.write16(bda::kSegment, bda::kKeyBufferTail, next);
  return true;
}

std::optional<uint16_t> Bios::peekKey() const {
  const Memory& mem = m_.memory();
  uint16_t head = mem.read16(bda::kSegment, bda::kKeyBufferHead);
  if (head == mem.read16(bda::kSegment, bda::kKeyBufferTail)) return std::nullopt;
  return mem.read16(bda::kSegment, head);
}

std::optional<uint16_t> Bios::readKey() {
  auto word = peekKey();
  if (!word) return word;
  Memory& mem = m_.memory();
  uint16_t head = static_cast<uint16_t>(mem.read16(bda::kSegment, bda::kKeyBufferHead) + 2);
  if (head >= mem.read16(bda::kSegment, bda::kKeyBufferEnd)) {
    head = mem.read16(bda::kSegment, bda::kKeyBufferStart);
  }
  mem.write16(bda::kSegment, bda::kKeyBufferHead, head);
  return word;
}

// What functions 0x00 and 0x01 make of the enhanced codes: keys that only an
// enhanced keyboard has a plain meaning for (keypad 5 in its cursor meaning,
// character 0xF0) are dropped from the ring; the grey keys' character 0xE0
// becomes 0, and the grey Enter and / get the scan codes of the main keys.
// F11 and F12 are passed on (programs of this machine read them with 0x00).
std::optional<uint16_t> Bios::plainHead() {
  while (auto word = peekKey()) {
    uint8_t lo = *word & 0xFF, hi = *word >> 8;
    if (lo == 0xF0 && hi != 0) {
      readKey();
      continue;
    }
    if (lo == 0xE0 && hi != 0) return static_cast<uint16_t>(*word & 0xFF00);
    if (hi == 0xE0) return static_cast<uint16_t>(((lo == 0x2F ? 0x35 : 0x1C) << 8) | lo);
    return word;
  }
  return std::nullopt;
}

void Bios::keyboard(Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      for (;;) {
        auto word = r.ah() == 0x00 ? plainHead() : peekKey();
        if (word) {
          readKey();
          r.ax = *word;
          return;
        }
        m_.idle(WaitKind::Key);
      }
    case 0x01:
    case 0x11: {
      auto word = r.ah() == 0x01 ? plainHead() : peekKey();
      r.setZero(!word);
      if (word) r.ax = *word;
      return;
    }
    case 0x02: r.setAl(shiftFlags()); return;
    case 0x12:
      r.setAl(shiftFlags());
      r.setAh(m_.memory().read8(bda::kSegment, bda::kShiftFlags2));
      return;
    case 0x05: r.setAl(storeKey(r.cx) ? 0 : 1); return;
    default: return;
  }
}

void Bios::keyboardInterrupt(Registers&) {
  keyboardCode(m_.in(0x60));
}

void Bios::keyboardCode(uint8_t code) {
  using namespace pckey;
  Memory& mem = m_.memory();
  uint8_t flags3 = mem.read8(bda::kSegment, bda::kKeyboardFlags3);
  if (code == kExtendedPrefix) {
    mem.write8(bda::kSegment, bda::kKeyboardFlags3, flags3 | kE0Seen);
    return;
  }
  bool extended = (flags3 & kE0Seen) != 0;
  mem.write8(bda::kSegment, bda::kKeyboardFlags3, flags3 & ~kE0Seen);
  bool released = (code & kBreakBit) != 0;
  uint8_t scan = code & ~kBreakBit;
  uint8_t f = shiftFlags();
  uint8_t held = mem.read8(bda::kSegment, bda::kShiftFlags2);
  auto setFlag = [&](uint8_t bit, bool on) {
    f = static_cast<uint8_t>(on ? (f | bit) : (f & ~bit));
    mem.write8(bda::kSegment, bda::kShiftFlags, f);
  };
  auto setHeld = [&](uint8_t bit, bool on) {
    held = static_cast<uint8_t>(on ? (held | bit) : (held & ~bit));
    mem.write8(bda::kSegment, bda::kShiftFlags2, held);
  };

  switch (scan) {
    case kLeftShift: setFlag(kFlagLeftShift, !released); return;
    case kRightShift: setFlag(kFlagRightShift, !released); return;
    case kCtrl: setFlag(kFlagCtrl, !released); return;
    case kAlt:
      setFlag(kFlagAlt, !released);
      if (released) {
        uint8_t typed = mem.read8(bda::kSegment, kAltKeypad);
        mem.write8(bda::kSegment, kAltKeypad, 0);
        if (typed != 0) storeKey(typed);
      }
      return;
    case kCapsLock:
      if (!released && !(held & kHeldCapsLock)) setFlag(kFlagCapsLock, !(f & kFlagCapsLock));
      setHeld(kHeldCapsLock, !released);
      return;
    case kNumLock:
      if (!released && !(held & kHeldNumLock)) setFlag(kFlagNumLock, !(f & kFlagNumLock));
      setHeld(kHeldNumLock, !released);
      return;
    case kScrollLock:
      if (released) return;
      if (extended && (f & kFlagCtrl)) {
        // Ctrl+Break: empty the ring, leave the word 0000, note it, raise 0x1B.
        mem.write16(bda::kSegment, bda::kKeyBufferTail,
                    mem.read16(bda::kSegment, bda::kKeyBufferHead));
        storeKey(0x0000);
        mem.write8(bda::kSegment, bda::kBreakFlag, 0x80);
        Registers r;
        m_.interrupt(0x1B, r);
        return;
      }
      setFlag(kFlagScrollLock, !(f & kFlagScrollLock));
      return;
    default: break;
  }
  if (released) return;

  if (auto forced = m_.forcedKeyWord()) {
    storeKey(*forced);
    return;
  }
  bool shift = (f & (kFlagLeftShift | kFlagRightShift)) != 0;
  bool alt = (f & kFlagAlt) != 0, ctrl = (f & kFlagCtrl) != 0;
  if (alt && !extended && !ctrl && keypadDigit(scan) >= 0) {
    uint8_t typed = mem.read8(bda::kSegment, kAltKeypad);
    mem.write8(bda::kSegment, kAltKeypad, static_cast<uint8_t>(typed * 10 + keypadDigit(scan)));
    return;
  }
  KeyWords w = extended ? extendedKeyWords(scan) : keyWords(scan);
  uint16_t word;
  bool digitMeaning = isKeypad(scan) && !extended && (shift != ((f & kFlagNumLock) != 0));
  if (alt) {
    word = w.alt;
  } else if (ctrl) {
    word = w.ctrl;
  } else if (isKeypad(scan) && !extended) {
    word = digitMeaning ? w.shift : w.normal;
  } else if (isLetter(scan)) {
    word = shift != ((f & kFlagCapsLock) != 0) ? w.shift : w.normal;
  } else {
    word = shift ? w.shift : w.normal;
  }
  if (scan == kIns && !alt && !ctrl && !digitMeaning) setFlag(kFlagInsert, !(f & kFlagInsert));
  if (word != 0) storeKey(word);
}

}  // namespace qv
