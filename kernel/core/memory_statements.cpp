// POKE and CALL CODE: a byte into real-mode memory, and the program's own 8086
// code run on the virtual PC with AX, BX, CX and DX passed in and written back.
#include <array>

#include "kernel/core/data_segment.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/machine_code.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variable_statements.h"
#include "kernel/core/variables.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

struct RegisterOperand {
  uint8_t variable = 0;
  int16_t index = -1;
  uint16_t value = 0;
};

}  // namespace

void opPoke(Kernel& k) {
  uint16_t value = 0, offset = 0, segment = 0;
  if (popCount(k, value) && popCount(k, offset) && popCount(k, segment))
    k.mem.write8(segment, offset, static_cast<uint8_t>(value));
}

// The code runs at the first paragraph above the heap end, in free space it
// does not own, on the kernel's stack. Code that faults, leaves the stack
// changed or runs on without returning is stopped: error 5.
void opCallCode(Kernel& k) {
  std::array<RegisterOperand, 4> regs;  // AX, BX, CX, DX
  for (int i = 3; i >= 0; --i) {
    if (!popCount(k, regs[i].value)) return;
    if (k.stack.sourceVariable == kNoReference) {
      fail(k, err::kInternalMemoryCorrupt);
      return;
    }
    regs[i].variable = static_cast<uint8_t>(k.stack.sourceVariable);
    regs[i].index = k.stack.sourceIndex;
  }
  compactHeap(k);
  if (!popString(k)) return;
  const uint32_t place = (k.vars.heapEnd & ~0x0Fu) + 16u;
  const uint16_t length = k.opA.stringLength;
  if (place + length > k.vars.areaEnd()) {
    fail(k, err::kOutOfMemory);
    return;
  }
  for (uint16_t i = 0; i < length; ++i)
    k.mem.write8(k.dataSegment, static_cast<uint16_t>(place + i),
                 k.mem.read8(k.dataSegment, static_cast<uint16_t>(k.opA.stringAddress + i)));
  if (!k.machine) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }

  Registers r;
  r.ax = regs[0].value;
  r.bx = regs[1].value;
  r.cx = regs[2].value;
  r.dx = regs[3].value;
  r.ds = r.es = k.dataSegment;
  const FarPtr entry{static_cast<uint16_t>(k.dataSegment + place / 16), 0};
  const FarPtr stack{k.dataSegment, static_cast<uint16_t>(dseg::kStackTop - 16)};
  if (callFarCode(*k.machine, entry, stack, r, k.services.codeInstructionBudget) !=
      CodeOutcome::Returned) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }
  const std::array<uint16_t, 4> out = {r.ax, r.bx, r.cx, r.dx};
  for (int i = 3; i >= 0; --i) {
    if (!pushReference(k, regs[i].variable, regs[i].index) || !pushUnsigned(k, out[i]) ||
        !assign(k))
      return;
  }
}

}  // namespace qv
