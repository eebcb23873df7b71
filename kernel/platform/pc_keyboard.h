// The PC keyboard as the BIOS sees it: set-1 scan codes and, for each key,
// the BIOS words (scan code high, character low) it gives plain, with Shift,
// with Ctrl and with Alt. One table for the BIOS keyboard interrupt, the key
// script of the headless host and the terminal host's key decoding.
#pragma once

#include <cstdint>
#include <optional>

namespace qv::pckey {

// Make codes of the keys with a meaning of their own.
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kCtrl = 0x1D;
inline constexpr uint8_t kLeftShift = 0x2A;
inline constexpr uint8_t kRightShift = 0x36;
inline constexpr uint8_t kAlt = 0x38;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kCapsLock = 0x3A;
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t kNumLock = 0x45;
inline constexpr uint8_t kScrollLock = 0x46;  // with E0 and Ctrl: Break
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kPadMinus = 0x4A;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kPad5 = 0x4C;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kPadPlus = 0x4E;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kF11 = 0x57;
inline constexpr uint8_t kF12 = 0x58;
inline constexpr uint8_t kExtendedPrefix = 0xE0;
inline constexpr uint8_t kBreakBit = 0x80;  // break code = make code | 0x80

// Shift-flag bits at 0040:0017.
inline constexpr uint8_t kFlagRightShift = 0x01;
inline constexpr uint8_t kFlagLeftShift = 0x02;
inline constexpr uint8_t kFlagCtrl = 0x04;
inline constexpr uint8_t kFlagAlt = 0x08;
inline constexpr uint8_t kFlagScrollLock = 0x10;
inline constexpr uint8_t kFlagNumLock = 0x20;
inline constexpr uint8_t kFlagCapsLock = 0x40;
inline constexpr uint8_t kFlagInsert = 0x80;

// The BIOS words of one key; 0 where the combination gives no key. For the
// keypad keys 0x47-0x53 `shift` is the digit meaning (NumLock xor Shift).
// Words whose character is 0xE0 or 0xF0 are enhanced-keyboard codes, which
// the plain keyboard functions translate or drop.
struct KeyWords {
  uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// The key with make code `scan` (without the E0 prefix).
KeyWords keyWords(uint8_t scan);
// The grey keys that come with the E0 prefix (cursor block, keypad Enter and /).
KeyWords extendedKeyWords(uint8_t scan);
bool isKeypad(uint8_t scan);  // 0x47-0x53, the keys NumLock changes
bool isLetter(uint8_t scan);  // the keys Caps Lock changes

// The key that types character `c` on a US keyboard, and whether Shift is
// needed; none for characters no single key gives.
struct CharKey {
  uint8_t scan = 0;
  bool shift = false;
};
std::optional<CharKey> keyForChar(uint8_t c);

}  // namespace qv::pckey
