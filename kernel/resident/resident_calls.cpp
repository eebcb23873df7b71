#include "kernel/resident/resident_calls.h"

#include "kernel/core/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {

void callDos(Kernel& k, Registers& r) {
  k.machine->interrupt(0x21, r);
}

// Function 0x09 reads from DS:DX up to the "$"; the text goes to a scratch
// place in the kernel's data segment.
void printDollar(Kernel& k, std::string_view text) {
  constexpr uint16_t kScratch = 0x0100;
  constexpr size_t kRoom = 0x0290;  // up to the slot table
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
