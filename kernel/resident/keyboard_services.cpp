// The keyboard services hook (interrupt 0x16): fed keys first, then the real
// keyboard with the trapped-key test. The kernel's own key reads bypass it.
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/key_feed.h"
#include "kernel/resident/residency.h"

namespace qv {

namespace {

// Uses the handler address saved at install, so these reads cannot come back through this hook.
void previous(Kernel& k, Registers& r) {
  k.machine->callHandler(k.resident.installVector[0x16], r);
}

std::optional<uint16_t> peekKeyboard(Kernel& k) {
  Registers r;
  r.setAh(0x01);
  previous(k, r);
  if (r.zero()) return std::nullopt;
  return r.ax;
}

uint16_t readKeyboard(Kernel& k) {
  Registers r;
  r.setAh(0x00);
  previous(k, r);
  return r.ax;
}

// A zero low byte marks an extended key: 0x3B00 stores triggerExtended 1 and code 0x3B, while
// 0x1E61 stores 0 and 0x61.
void recordTrigger(Kernel& k, uint8_t event, uint16_t key) {
  ResidentState& rs = k.resident;
  k.control.pendingKey = event;
  const bool extended = (key & 0xFF) == 0;
  rs.triggerExtended = extended ? 1 : 0;
  rs.triggerCode = extended ? static_cast<uint8_t>(key >> 8) : static_cast<uint8_t>(key & 0xFF);
}

void answer(Registers& r, std::optional<uint16_t> key) {
  r.setZero(!key.has_value());
  if (key) r.ax = *key;
}

// Function 0x00: wait for and read a key.
void readKey(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  for (;;) {
    if (auto fed = nextFedKey(k)) {
      consumeFedKey(k, *fed);
      r.ax = fed->word;
      return;
    }
    // The foreground waits here for the pop-up that follows a used-up feed.
    if ((!rs.popUpPending && rs.resumeAfterFeed) || !peekKeyboard(k)) {
      k.machine->idle();
      continue;
    }
    const uint16_t key = readKeyboard(k);
    const uint8_t event = trappedKey(k, key);
    if (event == 0) {
      r.ax = key;
      return;
    }
    // The key has already left the keyboard here, so each continue below drops it and waits for
    // another; only the Deferred case hands it to the foreground.
    recordTrigger(k, event, key);
    if (rs.keyboardBusy || rs.idleBusy) continue;  // swallowed; the tick retries
    switch (canPopUp(k)) {
      case PopUp::Deferred: r.ax = key; return;
      case PopUp::Refused: continue;
      case PopUp::Now:
        // Set before the switch, because trappedKey traps nothing while active is set. After the
        // pop-down the loop restarts, so keys fed by the program are found first.
        rs.active = 1;
        activate(k, r);
        continue;
    }
  }
}

// Function 0x01: is a key waiting (zero flag set for none).
void keyWaitingCall(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  for (;;) {
    if (rs.keyFeedCount != 0) {
      // Spaces out fed keys for polling callers: with keyFeedDelay 2, two polls answer "none" and
      // the third shows the key. Function 0x00 ignores this counter.
      if (rs.keyFeedPollCounter != 0) {
        rs.keyFeedPollCounter = static_cast<uint16_t>(rs.keyFeedPollCounter - 1);
        return answer(r, std::nullopt);
      }
      rs.keyFeedPollCounter = rs.keyFeedDelay;
      if (auto fed = nextFedKey(k)) return answer(r, fed->word);
    }
    if (rs.resumeAfterFeed) return answer(r, std::nullopt);
    if (!k.control.keyTrapping) return previous(k, r);
    const std::optional<uint16_t> key = peekKeyboard(k);
    if (!key) return answer(r, std::nullopt);
    const uint8_t event = trappedKey(k, *key);
    if (event == 0) return previous(k, r);
    // The peek left the key in the buffer; it must be taken out or the foreground would receive it
    // and the next poll would trigger on it again.
    readKeyboard(k);
    recordTrigger(k, event, *key);
    if (rs.keyboardBusy || rs.idleBusy) return answer(r, std::nullopt);
    if (canPopUp(k) != PopUp::Now) return answer(r, std::nullopt);
    rs.active = 1;
    activate(k, r);
  }
}

}  // namespace

void keyboardServicesHandler(Kernel& k, Registers& r) {
  switch (r.ah()) {
    case 0x00: return readKey(k, r);
    case 0x01: return keyWaitingCall(k, r);
    default: return previous(k, r);
  }
}

// Looks without advancing, so polls can repeat it. Byte 0x41 gives word 0x0041 and takes 1 byte;
// bytes 0x00 0x3B give 0x3B00 and take 2. An end mark also discards whatever remains of the feed.
std::optional<FedKey> nextFedKey(Kernel& k) {
  ResidentState& rs = k.resident;
  if (rs.keyFeedCount == 0) return std::nullopt;
  const uint8_t first = k.mem.read8(rs.keyFeed);
  if (first != 0) return FedKey{first, 1};
  const uint8_t second = rs.keyFeedCount > 1 ? k.mem.read8(rs.keyFeed + 1) : 0;
  if (second == 0) {
    rs.keyFeedCount = 0;
    return std::nullopt;
  }
  return FedKey{static_cast<uint16_t>(second << 8), 2};
}

// Pass only the key just returned by nextFedKey: its size never exceeds the remaining count, which
// would otherwise wrap.
void consumeFedKey(Kernel& k, const FedKey& key) {
  ResidentState& rs = k.resident;
  rs.keyFeed += key.bytes;
  rs.keyFeedCount = static_cast<uint16_t>(rs.keyFeedCount - key.bytes);
}

std::optional<uint8_t> eventKeyCode(uint16_t key) {
  const uint8_t character = key & 0xFF;
  if (character != 0) return character;
  const uint8_t scan = key >> 8;
  if (scan < 0x0F || scan > 0x84) return std::nullopt;
  // Scan code 0x3B gives 0x2C, then 0xAC; the accepted range maps to 0x80 through 0xF5.
  return static_cast<uint8_t>((scan - 0x0F) | 0x80);
}

uint8_t trappedKey(const Kernel& k, uint16_t key) {
  const ControlState& c = k.control;
  if (key == 0 || !c.keyTrapping || k.resident.resumeAfterFeed || k.resident.active ||
      !k.interp.running)
    return 0;
  if (c.onKeyCount != 0) {
    if (const auto code = eventKeyCode(key)) {
      // The first matching entry wins, and the index is raised by one because 0 means not trapped.
      // The any-key event applies only when no entry matches.
      for (int i = 0; i < c.onKeyCount; ++i)
        if (c.onKey[i].keyCode == *code) return static_cast<uint8_t>(i + 1);
    }
  }
  return c.anyKeyEvents ? kAnyKeyEvent : 0;
}

}  // namespace qv
