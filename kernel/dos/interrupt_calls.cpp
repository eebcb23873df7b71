#include "kernel/dos/interrupt_calls.h"

#include "kernel/core/data_segment.h"
#include "kernel/core/variables_state.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {

void callDos(Kernel& k, Registers& r) {
  k.machine->interrupt(0x21, r);
}

FarPtr getVector(Kernel& k, uint8_t n) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x3500 | n);
  callDos(k, r);
  return {r.es, r.bx};
}

void setVector(Kernel& k, uint8_t n, FarPtr at) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x2500 | n);
  r.ds = at.segment;
  r.dx = at.offset;
  callDos(k, r);
}

// Function 0x09 reads from DS:DX up to the "$"; the text goes to the scratch
// of the kernel's data segment, in pieces that end before the slot table.
void printDollar(Kernel& k, std::string_view text) {
  using dseg::kScratch;
  constexpr size_t kRoom = kSlotTableOffset - kScratch;
  while (!text.empty()) {
    std::string_view piece = text.substr(0, kRoom - 1);
    text.remove_prefix(piece.size());
    k.mem.copyIn(Memory::linear(k.dataSegment, kScratch), piece.data(), piece.size());
    k.mem.write8(k.dataSegment, static_cast<uint16_t>(kScratch + piece.size()), '$');
    Registers r;
    r.ax = 0x0900;
    r.ds = k.dataSegment;
    r.dx = kScratch;
    callDos(k, r);
  }
}

void callInstallTime(Kernel& k, uint8_t vector, Registers& r) {
  FarPtr at = k.resident.installed ? k.resident.installVector[vector] : k.machine->vector(vector);
  k.machine->callHandler(at, r);
}

}  // namespace qv
