// installKernel, going resident, and the install-time hooks: timer, keyboard
// interrupt, video, disk, DOS idle and the two signature vectors.
//
// The virtual PC delivers interrupts only at safe points, so the sections
// that run "with interrupts disabled" need no more than the order of their
// flag operations.
#include "kernel/dos/expanded_memory.h"
#include "kernel/dos/interrupt_calls.h"
#include "kernel/kernel.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/popup_api.h"
#include "kernel/resident/residency.h"
#include "kernel/resident/residency_internal.h"
#include "kernel/resident/startup.h"

namespace qv {

namespace {

using KernelHandler = void (*)(Kernel&, Registers&);

// The handler at codeSegment:offset. Owned kernels are kept alive by their
// handlers, so a handler never outlives the state it works on.
void placeHandler(Kernel& k, uint16_t offset, KernelHandler handler) {
  const FarPtr at{k.resident.codeSegment, offset};
  // The lock is empty for a kernel that no shared_ptr owns; such a kernel has to outlive its
  // handlers, which reach it through the raw pointer.
  std::shared_ptr<Kernel> keep = k.resident.self.lock();
  Kernel* kernel = &k;
  k.machine->registerHandler(
      at, [keep, kernel, handler](Machine&, Registers& r) { handler(*kernel, r); });
}

// Runs the handler that held the vector before installation, on the caller's own registers, so its
// results reach the caller.
void chain(Kernel& k, uint8_t vector, Registers& r) {
  k.machine->callHandler(k.resident.installVector[vector], r);
}

void signatureHandler(Kernel& k, Registers& r, uint8_t vector) {
  chain(k, vector, r);
}

// DOS 0x31 with the resident size: returns at the first pop-up.
void goResident(Kernel& k) {
  Registers r;
  r.ax = 0x3100;
  r.dx = residentSize(k);
  callDos(k, r);
}

}  // namespace

FarPtr kernelEntry(const Kernel& k, uint16_t offset) {
  return {k.resident.codeSegment, offset};
}

void placeHandlers(Kernel& k) {
  placeHandler(k, entry::kTimer, timerHandler);
  placeHandler(k, entry::kKeyboard, keyboardHandler);
  placeHandler(k, entry::kVideo, videoHandler);
  placeHandler(k, entry::kDisk, diskHandler);
  placeHandler(k, entry::kKeyboardServices, keyboardServicesHandler);
  placeHandler(k, entry::kIdle, idleHandler);
  placeHandler(k, entry::kSignature1,
               [](Kernel& k, Registers& r) { signatureHandler(k, r, 0xC9); });
  placeHandler(k, entry::kSignature2,
               [](Kernel& k, Registers& r) { signatureHandler(k, r, 0xF7); });
  placeHandler(k, entry::kBreak, [](Kernel& k, Registers&) {
    if (k.interp.breakEnabled) k.interp.breakRequest = 1;
  });
  placeHandler(k, entry::kUserTick, [](Kernel&, Registers&) {});
  placeHandler(k, entry::kCriticalError, [](Kernel& k, Registers& r) {
    // DOS passes the error number in the low byte of DI: 2 (drive not ready) becomes 102.
    k.resident.criticalErrorCode = static_cast<uint16_t>(100 + (r.di & 0xFF));
    r.setAl(0);  // ignore
  });
  placeHandler(k, entry::kDivideError,
               [](Kernel& k, Registers&) { k.errorCode = err::kDivisionByZero; });
  // The signature starts four bytes before each entry, so a program that follows vector 0xC9 or
  // 0xF7 can look for it just ahead of the handler.
  for (uint16_t at : {entry::kSignature1, entry::kSignature2})
    k.mem.copyIn(Memory::linear(k.resident.codeSegment, static_cast<uint16_t>(at - 4)),
                 kInstallSignature, sizeof kInstallSignature);
}

void removeHandlers(Kernel& k) {
  // Relies on the entries lying 0x10 apart from kTimer up to kCodeSize; one placed off that grid
  // would not be removed.
  for (uint16_t at = entry::kTimer; at < entry::kCodeSize; at += 0x10)
    k.machine->removeHandler(kernelEntry(k, at));
}

void installKernel(Kernel& k) {
  ResidentState& rs = k.resident;
  Machine& m = *k.machine;
  rs.kernelContext = m.currentContext();
  rs.installed = 1;
  // Must precede the setVector calls, or chain would call the kernel's own hook again without end.
  for (uint8_t v : kInstallVectors) rs.installVector[v] = getVector(k, v);
  // The kernel's own BIOS calls go to what was there before its hooks.
  k.screen.videoServices = rs.installVector[0x10];
  k.screen.keyboardServices = rs.installVector[0x16];
  k.screen.editor.unloadKernel = [](Kernel& k) { unloadKernel(k, 0); };
  k.interp.popDown = [](Kernel& k) { deactivate(k); };

  // With both flags set, the timer and keyboard hooks do no more than chain until inDosAddress and
  // videoMode, which canPopUp reads, are filled in.
  rs.timerBusy = rs.keyboardBusy = 1;
  placeHandlers(k);
  setVector(k, 0x16, kernelEntry(k, entry::kKeyboardServices));
  setVector(k, 0x08, kernelEntry(k, entry::kTimer));
  setVector(k, 0x09, kernelEntry(k, entry::kKeyboard));
  setVector(k, 0x10, kernelEntry(k, entry::kVideo));
  setVector(k, 0x13, kernelEntry(k, entry::kDisk));
  setVector(k, 0x28, kernelEntry(k, entry::kIdle));
  setVector(k, 0xC9, kernelEntry(k, entry::kSignature1));
  setVector(k, 0xF7, kernelEntry(k, entry::kSignature2));

  Registers r;
  r.ax = 0x3400;
  callDos(k, r);
  rs.inDosAddress = {r.es, r.bx};
  r.ax = 0x2F00;
  callDos(k, r);
  rs.kernelDta = {r.es, r.bx};
  rs.videoMode = k.mem.read8(bda::kSegment, bda::kVideoMode);
  restoreMapping(k);
  rs.timerBusy = rs.keyboardBusy = 0;

  if (k.config.autoRun) {
    // Pop up at once. The foreground of this first activation is the
    // go-resident step: the first pop-down continues there.
    rs.active = 1;
    Kernel* kernel = &k;
    const ContextId resident = m.spawn("go resident", [kernel] { goResident(*kernel); });
    // No switchTo follows: this code already runs in the kernel's context and simply carries on as
    // the active kernel.
    activateFrom(k, resident);
    return;
  }
  goResident(k);
}

// --- Install-time hooks -------------------------------------------------------

void timerHandler(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  chain(k, 0x08, r);
  if (rs.timerBusy) return;
  rs.timerBusy = 1;
  if (rs.active) {
    if (rs.hotKeyGuard) rs.hotKeyGuard = rs.hotKeyGuard - 1;
    if (rs.tickCountdown) rs.tickCountdown = rs.tickCountdown - 1;
  } else {
    ControlState& c = k.control;
    if (!rs.resumeAfterFeed && c.timerEvents) {
      // A countdown of 2 takes two ticks to reach 0 and the third raises the event. pendingTimer
      // then stays set, so a refused pop-up is tried again on later ticks.
      if (c.timerCountdown == 0) {
        if (k.interp.running) c.pendingTimer = 1;
      } else {
        c.timerCountdown = c.timerCountdown - 1;
      }
    }
    if (!rs.keyboardBusy && !rs.idleBusy &&
        ((rs.resumeAfterFeed && rs.keyFeedCount == 0) || rs.apiRequest || c.pendingTimer ||
         c.pendingKey) &&
        canPopUp(k) == PopUp::Now) {
      rs.active = 1;
      // Cleared before activate, which does not return until the pop-down; a flag left set would
      // stop the countdowns for the whole active period.
      rs.timerBusy = 0;
      activate(k, r);
      return;
    }
  }
  rs.timerBusy = 0;
}

// Kind 2 compares the raw port code, kind 1 a character and kind 0 the scan code of a key that has
// no character.
bool isHotKey(const Kernel& k, uint8_t portCode, uint16_t waitingKey, uint8_t shiftFlags) {
  const ResidentState& rs = k.resident;
  if (rs.hotKeyKind == 2) {
    if (portCode != rs.hotKeyCode) return false;
    const bool keypad =
        portCode >= 0x47 && portCode <= 0x51 && portCode != 0x4A && portCode != 0x4E;
    if (!keypad) return true;
    const bool alt = shiftFlags & 0x08;
    const bool shift = shiftFlags & 0x03;
    const bool numLock = shiftFlags & 0x20;
    // Accepts a keypad key in its cursor meaning: with NumLock on and Shift up, 0x47 types a 7 and
    // is not the hot key; with both on or both off it is.
    return !alt && (numLock == shift);
  }
  if (waitingKey == 0) return false;
  const uint8_t character = waitingKey & 0xFF;
  // A waiting 0x3B00 (F1) gives code 0x3B and kind 0; 0x1E61 gives code 0x61 ('a') and kind 1.
  const uint8_t code = character != 0 ? character : static_cast<uint8_t>(waitingKey >> 8);
  const uint8_t kind = character != 0 ? 1 : 0;
  return code == rs.hotKeyCode && kind == rs.hotKeyKind;
}

void keyboardHandler(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  // Taken before the chained handler runs, because that handler deals with the keyboard port
  // itself.
  const uint8_t portCode = k.machine->in(0x60);
  chain(k, 0x09, r);
  if (rs.keyboardBusy) return;
  rs.keyboardBusy = 1;
  const Registers kept = r;
  auto leave = [&] {
    r.ax = kept.ax;
    r.bx = kept.bx;
    r.cx = kept.cx;
    r.ds = kept.ds;
    rs.keyboardBusy = 0;
  };

  Registers peek;
  peek.setAh(0x01);
  // Function 1 reports a waiting key without removing it, the zero flag meaning none. Calling the
  // saved vector bypasses the kernel's own keyboard hook.
  chain(k, 0x16, peek);
  const bool waiting = !peek.zero();
  uint16_t key = 0;
  if (waiting) {
    rs.keySeen = 1;
    key = peek.ax;
  } else if (rs.hotKeyKind != 2) {
    // Without a waiting key just a raw scan code, kind 2, can still match.
    return leave();
  }
  rs.popUpPending = 0;
  if (!isHotKey(k, portCode, key, k.mem.read8(bda::kSegment, bda::kShiftFlags))) return leave();
  // Takes the hot key out of the buffer so the foreground program does not read it as input.
  if (waiting) {
    Registers read;
    read.setAh(0x00);
    chain(k, 0x16, read);
  }
  if (rs.active) {
    k.control.pendingKey = 0;
    if (!k.interp.hotKeyLock && rs.hotKeyGuard == 0) k.interp.popDownRequest = 1;
    return leave();
  }
  if (rs.resumeAfterFeed || rs.timerBusy || rs.idleBusy) return leave();
  // On Deferred nothing more happens here; canPopUp has set popUpPending for idleHandler.
  if (canPopUp(k) == PopUp::Now) {
    rs.active = 1;
    // Runs before activate so that keyboardBusy is not held while the kernel is up, and so that
    // the restored registers do not overwrite an API answer.
    leave();
    activate(k, r);
    return;
  }
  leave();
}

void videoHandler(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  if (r.ax == kApiFunction && (r.dx == kApiCall || r.dx == kApiQueue)) return popUpApi(k, r);
  // Kept now because the chained handler may change AX.
  const uint8_t function = r.ah();
  // Makes canPopUp refuse while the BIOS video code is running.
  rs.videoBusy = 1;
  chain(k, 0x10, r);
  if (function == 0x00) rs.videoMode = k.mem.read8(bda::kSegment, bda::kVideoMode);
  rs.videoBusy = 0;
}

void diskHandler(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  if (rs.active) return chain(k, 0x13, r);
  rs.diskBusy = 1;
  chain(k, 0x13, r);
  rs.diskBusy = 0;
}

// Pops up on Deferred as well as Now: DOS raises this interrupt from inside itself, where the
// InDOS flag alone need not stop a pop-up.
void idleHandler(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  chain(k, 0x28, r);
  rs.idleBusy = 1;
  if (!rs.popUpPending) {
    rs.idleBusy = 0;
    return;
  }
  rs.popUpPending = 0;
  if (rs.active || rs.timerBusy || rs.keyboardBusy || canPopUp(k) == PopUp::Refused) {
    rs.idleBusy = 0;
    return;
  }
  // Before DOS 3 the stack at the interrupted SS:SP is copied here and written back by deactivate.
  if ((k.mem.read16(k.dataSegment, dseg::kDosVersion) & 0xFF) < 3) {
    rs.dosStackAt = {r.ss, r.sp};
    k.mem.copyOut(Memory::linear(rs.dosStackAt), rs.dosStack.data(), rs.dosStack.size());
    rs.dosStackCopied = true;
  }
  rs.active = 1;
  rs.idleBusy = 0;
  activate(k, r);
}

}  // namespace qv
