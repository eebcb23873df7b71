// The query functions on the keyboard, memory and ports, and the kernel's own
// state: free memory, the kernel version and the current window.
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/keyboard.h"

namespace qv {

namespace {

constexpr uint32_t kEquipmentWord = 0x0410;
constexpr char kKernelVersion[] = "3.01";

// A key as text: a character, or 0 and the scan code of an extended key.
std::string keyText(bool extended, uint8_t code) {
  if (extended) return std::string{'\0', static_cast<char>(code)};
  return std::string(1, static_cast<char>(code));
}

bool pushKey(Kernel& k, int kind) {
  return pushText(k, keyText(kind == 1, k.screen.lastKeyByte));
}

bool pushBytes(Kernel& k, const uint8_t* bytes, size_t n) {
  return pushText(k, std::string(reinterpret_cast<const char*>(bytes), n));
}

}  // namespace

void opReadKey(Kernel& k) {
  const int kind = pollKey(k);
  if (kind >= 0) {
    pushKey(k, kind);
    return;
  }
  if (k.machine) k.machine->emptyPoll();
  pushText(k, {});
}

// Waits for a key, popping down meanwhile when the hot key asks for it; a break
// that arrives during the wait is error 17 once the key is read.
void opWaitKey(Kernel& k) {
  const bool breakWasClear = k.interp.breakRequest == 0;
  int kind = -1;
  while (kind < 0) {
    if (k.interp.popDownRequest) {
      k.interp.popDownRequest = 0;
      if (k.interp.popDown) k.interp.popDown(k);
      continue;
    }
    if (!k.machine) {
      kind = getKey(k);
      break;
    }
    kind = pollKey(k);
    if (kind < 0) k.machine->idle(WaitKind::Key);
  }
  if (!pushKey(k, kind)) return;
  if (breakWasClear && k.interp.breakRequest) fail(k, err::kBreak);
}

void opLastKey(Kernel& k) {
  int16_t selector = 0;
  if (!popInteger(k, selector)) return;
  switch (selector) {
    case 0: pushText(k, keyText(k.screen.lastExitExtended, k.screen.lastExitCode)); return;
    case 1: pushText(k, keyText(k.resident.triggerExtended, k.resident.triggerCode)); return;
    default: fail(k, err::kInvalidOperation);
  }
}

void opInsertMode(Kernel& k) {
  pushInteger(k, static_cast<int16_t>(k.screen.editor.insertMode));
}

void opPeekByte(Kernel& k) {
  uint16_t offset = 0, segment = 0;
  if (popCount(k, offset) && popCount(k, segment)) pushInteger(k, k.mem.read8(segment, offset));
}

void opReadPort(Kernel& k) {
  uint16_t port = 0;
  if (popCount(k, port)) pushReal(k, k.machine ? k.machine->in(port) : 0xFF);
}

void opEquipmentWord(Kernel& k) {
  pushUnsigned(k, k.mem.read16(kEquipmentWord));
}

// The data offset of the slot of the referenced variable (of its array, for an
// element); the variable is not read.
void opVariableAddress(Kernel& k) {
  ValueStack& s = k.stack;
  const uint8_t type = s.sp ? s.topType() : 0;
  const uint16_t size = type == kVariableCell ? 2 : type == kElementCell ? 5 : 0;
  if (size == 0 || s.sp < size) {
    fail(k, err::kInvalidOperation);
    return;
  }
  const uint8_t number = s.bytes[s.sp - 2];
  s.sp = static_cast<uint16_t>(s.sp - size);
  pushInteger(k, static_cast<int16_t>(kSlotTableOffset + 2 * number));
}

void opFreeMemory(Kernel& k) {
  compactHeap(k);
  uint16_t area = 0;
  if (!popCount(k, area)) return;
  switch (area) {
    case 0: pushReal(k, freeBytes(k)); return;
    case 1: pushReal(k, k.config.programAreaSize - k.program.endOffset); return;
    case 2: pushReal(k, k.screen.windowMemorySize - k.screen.heapUsed); return;
    default: fail(k, err::kInvalidOperation);
  }
}

void opKernelVersion(Kernel& k) {
  pushText(k, kKernelVersion);
}

void opWindowInfo(Kernel& k) {
  uint16_t selector = 0;
  if (!popCount(k, selector)) return;
  const ScreenState& s = k.screen;
  const WindowRecord& w = s.active;
  switch (selector) {
    case 0: pushInteger(k, k.resident.keyWaiting); return;
    case 1: pushInteger(k, w.left); return;
    case 2: pushInteger(k, w.top); return;
    case 3: pushInteger(k, w.width); return;
    case 4: pushInteger(k, w.height); return;
    case 5: pushBytes(k, s.style.set.data(), s.style.set.size()); return;
    case 6: pushBytes(k, s.style.top.bytes.data(), s.style.top.length); return;
    case 7: pushBytes(k, s.style.bottom.bytes.data(), s.style.bottom.length); return;
    case 8: pushInteger(k, static_cast<int16_t>(s.current)); return;
    case 9: pushBytes(k, s.stack.data(), s.stackCount); return;
    case 10: pushInteger(k, w.attr); return;
    case 11: pushInteger(k, w.border); return;
    default: fail(k, err::kInvalidOperation);
  }
}

}  // namespace qv
