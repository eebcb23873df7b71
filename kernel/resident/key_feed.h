// The key feed and the trapped-key test of the keyboard services hook.
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

struct Kernel;

// The next fed key as the BIOS returns it (character low, scan code high) and
// the bytes it takes; nothing when the feed is empty or ends here (a lone
// zero byte or two zero bytes end it).
struct FedKey {
  uint16_t word;
  uint16_t bytes;
};
std::optional<FedKey> nextFedKey(Kernel& k);
void consumeFedKey(Kernel& k, const FedKey& key);

// 0 when the key is not trapped, else the pending-event value (1-based ON KEY
// index, or 0xFF for any key).
uint8_t trappedKey(const Kernel& k, uint16_t key);

// The key code of the event table for a BIOS key word: the character, or
// (scan - 0x0F) | 0x80 for extended keys with scan codes 0x0F to 0x84.
std::optional<uint8_t> eventKeyCode(uint16_t key);

}  // namespace qv
