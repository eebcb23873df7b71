// Key and timer events: their definitions and their dispatch at statement
// boundaries. The interrupt side (the resident kernel's hooks) only sets the
// pending bytes and counts the timer down.
#include "kernel/core/control_flow.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr uint8_t kFirstScanCode = 0x0F;
constexpr uint8_t kLastScanCode = 0x8E;

// Pops a key name and decodes it: one character below 0x80, or a zero and a scan
// code, which gives 0x80 + (scan code - 0x0F). Anything else: error 10.
bool popKeyCode(Kernel& k, uint8_t& code) {
  if (!popString(k)) return false;
  const uint8_t* text = dataAt(k, k.opA.stringAddress);
  if (k.opA.stringLength == 1 && text[0] < 0x80) {
    code = text[0];
    return true;
  }
  if (k.opA.stringLength == 2 && text[0] == 0 && text[1] >= kFirstScanCode &&
      text[1] <= kLastScanCode) {
    code = static_cast<uint8_t>(0x80 + (text[1] - kFirstScanCode));
    return true;
  }
  return fail(k, err::kInvalidOperation);
}

int findKey(const ControlState& c, uint8_t code) {
  for (int i = 0; i < c.onKeyCount; ++i)
    if (c.onKey[i].keyCode == code) return i;
  return -1;
}

}  // namespace

bool dispatchEvent(Kernel& k) {
  ControlState& c = k.control;
  uint16_t handler = 0;
  if (c.pendingKey != 0) {
    const uint8_t pending = c.pendingKey;
    c.pendingKey = 0;
    if (pending == kAnyKeyEvent) {
      handler = c.anyKeyHandler;
    } else if (pending <= c.onKeyCount) {
      handler = c.onKey[pending - 1].handler;
    } else {
      return true;  // its entry was removed since the key arrived
    }
  } else if (c.pendingTimer != 0) {
    c.pendingTimer = 0;
    c.timerCountdown = c.timerReload;  // one aligned 32-bit store
    handler = c.timerHandler;
  } else {
    return true;
  }
  if (!pushReturn(k, k.interp.pc)) return false;
  // The handler's first statement is the one now executing (RESUME returns to it).
  k.interp.pc = handler;
  k.interp.restartAddress = handler;
  return true;
}

// 0xC4 handler: key name -> define or redefine its event.
void opOnKey(Kernel& k) {
  ControlState& c = k.control;
  const uint16_t handler = fetchWord(k);
  uint8_t code = 0;
  if (!popKeyCode(k, code)) return;
  if (c.onKeyCount >= kOnKeyLimit) {
    fail(k, err::kTooManyOnKeys);
    return;
  }
  int entry = findKey(c, code);
  if (entry < 0) {
    entry = c.onKeyCount++;
    c.onKey[entry].keyCode = code;
  }
  c.onKey[entry].handler = handler;
}

// 0xD9: key name -> its event removed; the last entry takes its place.
void opKeyOff(Kernel& k) {
  ControlState& c = k.control;
  uint8_t code = 0;
  if (!popKeyCode(k, code)) return;
  const int entry = findKey(c, code);
  if (entry >= 0) c.onKey[entry] = c.onKey[--c.onKeyCount];
}

// 0xC5 handler
void opOnAnyKey(Kernel& k) {
  k.control.anyKeyHandler = fetchWord(k);
  k.control.anyKeyEvents = true;
}

// 0xDA
void opAnyKeyOff(Kernel& k) {
  k.control.anyKeyEvents = false;
}

// 0xC8 handler: period in ticks -> timer event.
void opOnTimer(Kernel& k) {
  const uint16_t handler = fetchWord(k);
  uint32_t period = 0;
  if (!popUnsignedLong(k, period)) return;
  ControlState& c = k.control;
  c.timerCountdown = period;
  c.timerReload = period;
  c.timerHandler = handler;
  c.timerEvents = true;
}

// 0xDB
void opTimerOff(Kernel& k) {
  k.control.timerEvents = false;
}

// 0xC7
void opKeyTrappingOn(Kernel& k) {
  k.control.keyTrapping = true;
}

// 0xC6
void opKeyTrappingOff(Kernel& k) {
  k.control.keyTrapping = false;
}

}  // namespace qv
