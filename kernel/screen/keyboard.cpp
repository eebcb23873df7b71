/*
 * Fetches keys through the keyboard BIOS, testing for a key before each read so that the waiting
 * is done in the machine's idle call, where requests can still be noticed.
 */
#include "kernel/screen/keyboard.h"

#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {
namespace {

void keyboardServices(Kernel& k, Registers& r) {
  const FarPtr at =
      k.screen.keyboardServices == FarPtr{} ? k.machine->vector(0x16) : k.screen.keyboardServices;
  k.machine->callHandler(at, r);
}

bool keyWaiting(Kernel& k) {
  Registers r;
  r.setAh(0x01);
  keyboardServices(k, r);
  return !r.zero();
}

int readKey(Kernel& k) {
  Registers r;
  r.setAh(0x00);
  keyboardServices(k, r);
  const bool extended = r.al() == 0;
  k.screen.lastKeyByte = extended ? r.ah() : r.al();
  return extended ? 1 : 0;
}

}  // namespace

int getKey(Kernel& k) {
  if (!k.machine) {
    k.screen.lastKeyByte = 0x0D;
    return 0;
  }
  for (;;) {
    // Tested on each round, so a request raised during idle also ends the wait.
    if (k.interp.popDownRequest || k.interp.breakRequest) return 0;
    if (keyWaiting(k)) return readKey(k);
    k.machine->idle(WaitKind::Key);
  }
}

int pollKey(Kernel& k) {
  if (!k.machine || !keyWaiting(k)) return -1;
  return readKey(k);
}

}  // namespace qv
