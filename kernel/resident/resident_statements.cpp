// Statements and query functions of the resident machinery.
#include "kernel/core/dispatch.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/memory.h"
#include "kernel/resident/residency.h"

namespace qv {

// 0x98: back to the foreground; the next pop-up continues with the next statement.
void opPopDown(Kernel& k) {
  deactivate(k);
}

// 0xA1: RETURN, then pop down; the next pop-up continues at the return address.
void opReturnPopDown(Kernel& k) {
  opReturn(k);
  if (k.errorCode == 0) deactivate(k);
}

// 0xD8
void opUnload(Kernel& k) {
  unloadKernel(k, 0);
}

// 0x97 truth -> breakEnabled
void opSetBreakEnabled(Kernel& k) {
  bool on = false;
  if (popTruth(k, on)) k.interp.breakEnabled = on ? 1 : 0;
}

// 0xAB truth -> hotKeyLock
void opSetHotKeyLock(Kernel& k) {
  bool on = false;
  if (popTruth(k, on)) k.interp.hotKeyLock = on ? 1 : 0;
}

// 0xA6 string -> hot key: kind byte (0, 1 or 2), then the code.
void opSetHotKey(Kernel& k) {
  if (!popString(k)) return;
  const uint16_t length = k.opA.stringLength;
  const uint8_t* text = length != 0 ? dataAt(k, k.opA.stringAddress) : nullptr;
  if (length < 2 || text[0] > 2) {
    fail(k, err::kInvalidOperation);
    return;
  }
  k.resident.hotKeyKind = text[0];
  k.resident.hotKeyCode = text[1];
}

// 0xA8 string -> fed to the foreground as keystrokes; the kernel pops back up
// when the foreground has read them all. The string stays in place: the
// kernel is suspended inside this statement meanwhile.
void opPopDownKeys(Kernel& k) {
  if (!popString(k)) return;
  ResidentState& rs = k.resident;
  rs.keyFeed = Memory::linear(k.dataSegment, k.opA.stringAddress);
  rs.keyFeedCount = k.opA.stringLength;
  rs.resumeAfterFeed = 1;
  const uint8_t reasonBefore = rs.activationReason;
  deactivate(k);
  rs.activationReason = reasonBefore;
}

// 0xBF count -> keyFeedDelay
void opSetKeyFeedDelay(Kernel& k) {
  uint16_t count = 0;
  if (popCount(k, count)) k.resident.keyFeedDelay = count;
}

// --- Queries -------------------------------------------------------------------

void opActivationReason(Kernel& k) {
  pushInteger(k, k.resident.activationReason);
}
void opKeyWaiting(Kernel& k) {
  pushInteger(k, k.resident.keyWaiting);
}
void opQueryHotKeyLock(Kernel& k) {
  pushInteger(k, k.interp.hotKeyLock);
}
void opQueryBreakEnabled(Kernel& k) {
  pushInteger(k, k.interp.breakEnabled);
}
void opTimerCountdown(Kernel& k) {
  pushReal(k, static_cast<double>(k.control.timerCountdown));
}

// 0x5C: the hot key as two bytes, kind and code.
void opHotKeyDefinition(Kernel& k) {
  uint8_t t = 0;
  if (!allocateTemporary(k, t)) return;
  const char text[2] = {static_cast<char>(k.resident.hotKeyKind),
                        static_cast<char>(k.resident.hotKeyCode)};
  if (storeText(k, t, -1, std::string_view(text, 2))) pushVariable(k, t);
}

}  // namespace qv

namespace qv {

// 0x44 selector -> 0 the window cursor's column, 1 the interrupted program's
// cursor column, 2 the line editor's last text position.
void opCursorColumn(Kernel& k) {
  int16_t selector = 0;
  if (!popInteger(k, selector)) return;
  switch (selector) {
    case 0: pushInteger(k, k.screen.active.cursorX - k.screen.active.left); return;
    case 1: pushInteger(k, k.screen.user.cursorColumn); return;
    case 2: pushUnsigned(k, k.screen.editor.textPosition); return;
    default: fail(k, err::kInvalidOperation);
  }
}

// 0x45 selector -> 0 the window cursor's row, 1 the interrupted program's cursor row.
void opCursorRow(Kernel& k) {
  int16_t selector = 0;
  if (!popInteger(k, selector)) return;
  switch (selector) {
    case 0: pushInteger(k, k.screen.active.cursorY - k.screen.active.top); return;
    case 1: pushInteger(k, k.screen.user.cursorRow); return;
    default: fail(k, err::kInvalidOperation);
  }
}

}  // namespace qv
