// The two coroutine switches: activate (foreground -> kernel) and deactivate
// (kernel -> foreground), canPopUp, and unloadKernel.
#include "kernel/dos/expanded_memory.h"
#include "kernel/dos/interrupt_calls.h"
#include "kernel/kernel.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/popup_api.h"
#include "kernel/resident/residency.h"
#include "kernel/resident/residency_internal.h"
#include "kernel/resident/serial_sound_clock.h"
#include "kernel/resident/startup.h"
#include "kernel/screen/display.h"
#include "kernel/screen/windows.h"

namespace qv {

namespace {

// Vectors the kernel takes over while active, with its handler for each.
struct ActiveVector {
  uint8_t vector;
  uint16_t entry;
};
// Each vector here needs an entry in kRestoreOrder too, or the kernel's handler would stay in
// place after the pop-down.
constexpr ActiveVector kActiveVectors[] = {
    {0x08, entry::kTimer},    {0x09, entry::kKeyboard},      {0x1B, entry::kBreak},
    {0x1C, entry::kUserTick}, {0x24, entry::kCriticalError}, {0x00, entry::kDivideError}};
// The order deactivate puts the foreground's vectors back in.
constexpr uint8_t kRestoreOrder[] = {0x1B, 0x24, 0x09, 0x1C, 0x08, 0x00};

// DOS keeps the major version in the low byte: a version word of 0x1E03 (3.30) gives 3.
uint8_t dosMajor(const Kernel& k) {
  return k.mem.read16(k.dataSegment, dseg::kDosVersion) & 0xFF;
}

void setPsp(Kernel& k, uint16_t psp) {
  Registers r;
  r.ax = 0x5000;
  r.bx = psp;
  callDos(k, r);
}

void setDta(Kernel& k, FarPtr dta) {
  Registers r;
  r.ax = 0x1A00;
  r.ds = dta.segment;
  r.dx = dta.offset;
  callDos(k, r);
}

void setBreakChecking(Kernel& k, uint8_t on) {
  Registers r;
  r.ax = 0x3301;
  r.setDl(on);
  callDos(k, r);
}

void kernelVideo(Kernel& k, Registers& r) {
  callInstallTime(k, 0x10, r);
}

}  // namespace

// Refused means not now, Deferred means DOS is busy. The deferred case leaves popUpPending set,
// which idleHandler picks up at the next DOS idle call. The checks change state, so callers test
// their other conditions first.
PopUp canPopUp(Kernel& k) {
  ResidentState& rs = k.resident;
  if (rs.keyFeedCount != 0 || rs.videoBusy || rs.diskBusy) return PopUp::Refused;
  // Modes 0 to 3 and 7 pass; 4 to 6 pass when the save area exceeds 4096 bytes; anything else,
  // such as 0x13, is refused.
  const uint8_t mode = rs.videoMode;
  const bool supported = mode <= 3 || mode == 7 || (mode <= 6 && k.screen.saveSize > 4096);
  if (!supported) {
    // Dropping both requests keeps timerHandler from retrying them on every tick while the
    // unsupported mode lasts.
    rs.resumeAfterFeed = 0;
    k.control.pendingKey = 0;
    return PopUp::Refused;
  }
  if (k.mem.read8(Memory::linear(rs.inDosAddress)) != 0) {
    rs.popUpPending = 1;
    return PopUp::Deferred;
  }
  return PopUp::Now;
}

// Does everything for a pop-up except the context switch, so installKernel can use it while
// already running in the kernel's context. The caller sets rs.active beforehand. Each piece of
// foreground state is saved before the kernel's own value replaces it.
void activateFrom(Kernel& k, ContextId foreground) {
  ResidentState& rs = k.resident;
  rs.foregroundContext = foreground;
  rs.keyWaiting = rs.keySeen;
  // timerHandler counts this down while the kernel is active, and keyboardHandler ignores the hot
  // key until it reaches 0, so the key that popped up does not pop down at once.
  rs.hotKeyGuard = kHotKeyGuardTicks;
  rs.activationReason = reason::kHotKey;
  rs.popUpPending = 0;

  Registers r;
  r.ax = 0x3300;
  callDos(k, r);
  rs.breakChecking = r.dl();
  setBreakChecking(k, 0);
  // Both functions return the current PSP in BX; 0x62 exists from DOS 3 on.
  r.ax = dosMajor(k) < 3 ? 0x5100 : 0x6200;
  callDos(k, r);
  rs.foregroundPsp = r.bx;
  // Must come before the setVector loop below, or the kernel's own handlers would be saved as the
  // foreground's.
  for (uint8_t v : kActivationVectors) rs.activationVector[v] = getVector(k, v);
  r.ax = 0x2F00;
  callDos(k, r);
  rs.foregroundDta = {r.es, r.bx};
  setPsp(k, rs.kernelPsp);
  if (!saveMapping(k)) {
    k.interp.popDownRequest = 1;
  } else {
    mapProgramArea(k);
  }
  setDta(k, rs.kernelDta);
  for (const ActiveVector& a : kActiveVectors) setVector(k, a.vector, kernelEntry(k, a.entry));
  speakerOff(k);

  {
    // The foreground's display into the user screen image, text mode for the
    // kernel and, for a plain hot key, the kernel screen: one mapping of the
    // screen area for all of it (nothing here touches the program area).
    ScreenAreaAccess access(k);
    captureUserDisplay(k);
    const uint8_t mode = k.screen.user.videoMode;
    if (mode != 2 && mode != 3 && mode != 7) {
      Registers set;
      set.ax = 0x0003;
      kernelVideo(k, set);
      rs.videoMode = 3;
    }

    // The first match wins: with a trapped key and a timer event both pending, the reason is the
    // trapped key. The last branch alone shows the kernel screen.
    if (rs.apiRequest) {
      rs.activationReason = reason::kApiCall;
    } else if (k.control.pendingKey) {
      rs.activationReason = reason::kTrappedKey;
    } else if (rs.resumeAfterFeed) {
      rs.activationReason = reason::kHotKey;
    } else if (k.control.pendingTimer) {
      rs.activationReason = reason::kTimerEvent;
    } else {
      rs.activationReason = reason::kHotKey;
      showKernelScreen(k);
    }
  }
  mapProgramArea(k);
  rs.resumeAfterFeed = 0;
}

// switchTo comes back when deactivate switches to the foreground context, so the code after it
// runs at pop-down and fills the registers of the interrupted caller.
void activate(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  activateFrom(k, k.machine->currentContext());
  k.machine->switchTo(rs.kernelContext);
  // Popped down again: a served synchronous API call gets its answer.
  if (rs.apiAnswer) {
    rs.apiAnswer = false;
    r.ax = kApiServed;
    r.cx = rs.apiAnswerLength;
    r.es = rs.apiAnswerAddress.segment;
    r.bx = rs.apiAnswerAddress.offset;
  }
}

void deactivate(Kernel& k) {
  ResidentState& rs = k.resident;
  if (!rs.installed) terminateKernel(k, 0);
  rs.kernelContext = k.machine->currentContext();
  rs.keySeen = 0;
  rs.hotKeyGuard = 0;
  rs.popUpPending = 0;
  setPsp(k, rs.foregroundPsp);
  setDta(k, rs.foregroundDta);
  for (uint8_t v : kRestoreOrder) setVector(k, v, rs.activationVector[v]);
  setBreakChecking(k, rs.breakChecking);
  restoreUserDisplay(k);
  rs.videoMode = k.mem.read8(bda::kSegment, bda::kVideoMode);
  k.control.pendingKey = 0;
  restoreMapping(k);
  if (rs.dosStackCopied) {
    k.mem.copyIn(Memory::linear(rs.dosStackAt), rs.dosStack.data(), rs.dosStack.size());
    rs.dosStackCopied = false;
  }
  if (rs.apiRequest == 1) {
    rs.apiAnswer = true;
    rs.apiAnswerAddress = placeApiResult(k, rs.apiAnswerLength);
  }
  rs.apiRequest = 0;
  rs.keyFeedPollCounter = 0;
  k.screen.kernelScreenShown = 0;
  rs.active = 0;
  k.interp.popDownRequest = 0;
  k.machine->switchTo(rs.foregroundContext);
}

// The vectors go back before removeHandlers runs, so none of those restored here points at a
// handler that is gone. A kernel that was not installed just frees its expanded memory and ends.
void unloadKernel(Kernel& k, uint8_t code) {
  ResidentState& rs = k.resident;
  if (rs.installed) {
    restoreUserDisplay(k);
    for (uint8_t v : {0x10, 0x13, 0x16, 0x28, 0xC9, 0xF7, 0x09, 0x08})
      setVector(k, v, rs.installVector[v]);
    for (uint8_t v : {0x1B, 0x1C, 0x00}) setVector(k, v, rs.activationVector[v]);
    setBreakChecking(k, rs.breakChecking);
  }
  releaseExpandedMemory(k);
  if (rs.installed) removeHandlers(k);
  terminateKernel(k, code);
}

void runResetResident(Kernel& k) {
  k.resident.activationReason = 0;
}

void fullResetResident(Kernel& k) {
  k.resident.triggerExtended = 0;
  k.resident.triggerCode = 0;
}

}  // namespace qv
