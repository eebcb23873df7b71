/*
 * Finds an expanded memory manager behind interrupt 0x67, takes areas from it or from DOS, and
 * switches which area fills the page frame. Detection must run before allocation, which relies on
 * the noExpandedMemory flag and frame segment it leaves in the resident state. Mapping, saving and
 * restoring work from the handles kept there, and a handle of 0 turns each of them into a no-op.
 */
#include "kernel/dos/expanded_memory.h"

#include <cstring>

#include "kernel/dos/interrupt_calls.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

constexpr char kDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr uint16_t kDeviceNameOffset = 0x000A;

// Interrupt 0x67 with AH = function; true when the manager answers AH = 0.
bool ems(Kernel& k, Registers& r, uint8_t function) {
  r.setAh(function);
  k.machine->interrupt(0x67, r);
  return r.ah() == 0;
}

void mapArea(Kernel& k, uint16_t handle, uint16_t pages) {
  if (handle == 0) return;
  for (int i = pages - 1; i >= 0; --i) {
    Registers r;
    r.setAl(static_cast<uint8_t>(i));
    r.bx = static_cast<uint16_t>(i);
    r.dx = handle;
    if (!ems(k, r, 0x44)) {
      k.interp.popDownRequest = 1;
      return;
    }
  }
}

}  // namespace

void detectExpandedMemory(Kernel& k) {
  ResidentState& rs = k.resident;
  if (rs.noExpandedMemory) return;
  char name[8];
  k.mem.copyOut(Memory::linear(getVector(k, 0x67).segment, kDeviceNameOffset), name, sizeof name);
  Registers v;
  Registers f;
  // The name must be compared first: only a match shows that a manager answers interrupt 0x67, so
  // the version (0x46) and frame (0x41) calls are not made without one.
  if (std::memcmp(name, kDeviceName, sizeof name) != 0 || !ems(k, v, 0x46) || !ems(k, f, 0x41)) {
    rs.noExpandedMemory = 1;
    return;
  }
  rs.pageFrame = f.bx;
}

bool allocateArea(Kernel& k, uint32_t size, uint16_t& handle, uint16_t& pages, FarPtr& area) {
  ResidentState& rs = k.resident;
  if (!rs.noExpandedMemory) {
    Registers r;
    // Rounds up to whole pages: 16385 bytes need 2.
    r.bx = static_cast<uint16_t>((size + kEmsPageSize - 1) / kEmsPageSize);
    if (ems(k, r, 0x43)) {
      handle = r.dx;
      pages = static_cast<uint16_t>((size + kEmsPageSize - 1) / kEmsPageSize);
      mapArea(k, handle, pages);
      area = FarPtr{rs.pageFrame, 0};
      return true;
    }
  }
  // Also reached when the manager refuses; handle and pages then keep the caller's values.
  Registers r;
  r.ax = 0x4800;
  // DOS counts in 16-byte paragraphs, rounded up: 100 bytes take 7.
  r.bx = static_cast<uint16_t>((size + 15) / 16);
  callDos(k, r);
  if (r.carry()) return false;
  area = FarPtr{r.ax, 0};
  return true;
}

void mapProgramArea(Kernel& k) {
  k.screen.areaMapped = 0;
  mapArea(k, k.resident.programHandle, k.resident.programPages);
}

void mapScreenArea(Kernel& k) {
  k.screen.areaMapped = 1;
  mapArea(k, k.resident.screenHandle, k.resident.screenPages);
}

bool saveMapping(Kernel& k) {
  if (k.resident.programHandle == 0) return true;
  Registers r;
  r.dx = k.resident.programHandle;
  return ems(k, r, 0x47);
}

void restoreMapping(Kernel& k) {
  if (k.resident.programHandle == 0) return;
  Registers r;
  r.dx = k.resident.programHandle;
  ems(k, r, 0x48);
}

void releaseExpandedMemory(Kernel& k) {
  ResidentState& rs = k.resident;
  // Must precede the release, since the manager refuses to free a handle that still holds a saved
  // page map.
  restoreMapping(k);
  for (uint16_t* handle : {&rs.programHandle, &rs.screenHandle}) {
    if (*handle == 0) continue;
    Registers r;
    r.dx = *handle;
    ems(k, r, 0x45);
    *handle = 0;
  }
}

uint16_t expandedPages(const Kernel& k) {
  return static_cast<uint16_t>(k.resident.programPages + k.resident.screenPages);
}

}  // namespace qv
