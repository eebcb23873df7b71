// The program and screen areas in expanded memory: detection, allocation by
// pages, the shared page frame, the saved map, the fallback to DOS memory.
#include "kernel/dos/expanded_memory.h"

#include <gtest/gtest.h>

#include "kernel/kernel.h"
#include "kernel/platform/ems.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/residency.h"
#include "kernel/screen/display.h"
#include "kernel/screen/text_output.h"
#include "kernel/screen/windows.h"

namespace qv::resident_test {
namespace {

struct EmsKernel {
  explicit EmsKernel(MachineOptions options = {}) : m(options), k(m.memory()) { k.machine = &m; }
  Machine m;
  Kernel k;
};

TEST(ResidentAreas, AreasShareTheFrameAndMapInTurn) {
  EmsKernel e;
  Kernel& k = e.k;
  ResidentState& rs = k.resident;
  detectExpandedMemory(k);
  ASSERT_EQ(rs.noExpandedMemory, 0);
  EXPECT_EQ(rs.pageFrame, 0xE000);
  FarPtr program, screen;
  ASSERT_TRUE(allocateArea(k, 33380, rs.programHandle, rs.programPages, program));
  ASSERT_TRUE(allocateArea(k, 32384, rs.screenHandle, rs.screenPages, screen));
  EXPECT_EQ(rs.programPages, 3);
  EXPECT_EQ(rs.screenPages, 2);
  EXPECT_EQ(program, (FarPtr{0xE000, 0}));
  EXPECT_EQ(screen, program);
  const uint32_t at = Memory::linear(program) + 0x4100;  // the second page
  k.mem.write8(at, 0x55);                                // the screen area is mapped now
  mapProgramArea(k);
  k.mem.write8(at, 0xAA);
  mapScreenArea(k);
  EXPECT_EQ(k.mem.read8(at), 0x55);
  mapProgramArea(k);
  EXPECT_EQ(k.mem.read8(at), 0xAA);
  EXPECT_EQ(k.interp.popDownRequest, 0);

  // One saved map per handle: a second save is refused.
  EXPECT_TRUE(saveMapping(k));
  EXPECT_FALSE(saveMapping(k));
  restoreMapping(k);
  EXPECT_TRUE(saveMapping(k));
  restoreMapping(k);

  const uint16_t freeBefore = e.m.ems()->freePages();
  releaseExpandedMemory(k);
  EXPECT_EQ(rs.programHandle, 0);
  EXPECT_EQ(rs.screenHandle, 0);
  EXPECT_EQ(e.m.ems()->freePages(), freeBefore + 5);
}

// Both areas in the frame, with the mapping calls (function 0x44) counted.
struct CountedAreas : EmsKernel {
  CountedAreas() {
    ResidentState& rs = k.resident;
    detectExpandedMemory(k);
    FarPtr program, screen;
    EXPECT_TRUE(allocateArea(k, 33380, rs.programHandle, rs.programPages, program));
    EXPECT_TRUE(allocateArea(k, 20096, rs.screenHandle, rs.screenPages, screen));
    k.screen.areaSegment = screen.segment;
    mapProgramArea(k);
    m.setVector(0x67, m.addHandler([this](Machine& machine, Registers& r) {
      if (r.ah() == 0x44) ++maps;
      machine.ems()->service(r);
    }));
  }
  uint8_t frameByte(uint16_t offset) { return k.mem.read8(Memory::linear(0xE000, offset)); }
  int maps = 0;
};

TEST(ResidentAreas, ScreenRoutinesMapTheScreenAreaOnlyToTouchIt) {
  CountedAreas a;
  Kernel& k = a.k;
  constexpr uint16_t kAt = 0x3000;                  // in the window memory, and in the body's page
  k.mem.write8(Memory::linear(0xE000, kAt), 0xAB);  // a program-area byte
  {
    ScreenAreaAccess outer(k);
    k.mem.write8(screenAreaAddress(k, kAt), 0xCD);
    EXPECT_EQ(a.maps, 2) << "the screen area's two pages, at its first use";
    ScreenAreaAccess inner(k);
    EXPECT_EQ(k.mem.read8(screenAreaAddress(k, kAt)), 0xCD);
  }
  EXPECT_EQ(a.maps, 5) << "and the program area's three back, once";
  EXPECT_EQ(a.frameByte(kAt), 0xAB);

  // Text into a shown window touches only display memory: no mapping at all.
  k.screen.kernelScreenShown = 1;
  a.maps = 0;
  putText(k, "text");
  EXPECT_EQ(a.maps, 0);
  EXPECT_EQ(a.frameByte(kAt), 0xAB);

  // Composing reads the user image and writes the buffer: one round trip,
  // and the byte written through the screen area stays there.
  composeScreen(k);
  EXPECT_EQ(a.maps, 5);
  EXPECT_EQ(a.frameByte(kAt), 0xAB);
  mapScreenArea(k);
  EXPECT_EQ(a.frameByte(kAt), 0xCD);
  mapProgramArea(k);
}

TEST(ResidentAreas, RefusedMappingRequestsAPopDown) {
  EmsKernel e;
  Kernel& k = e.k;
  detectExpandedMemory(k);
  k.resident.programHandle = 0x7777;  // not a handle of the manager
  k.resident.programPages = 1;
  mapProgramArea(k);
  EXPECT_EQ(k.interp.popDownRequest, 1);
}

TEST(ResidentAreas, WithoutAManagerAreasAreDosBlocks) {
  MachineOptions none;
  none.ems = false;
  EmsKernel e(none);
  Kernel& k = e.k;
  detectExpandedMemory(k);
  EXPECT_EQ(k.resident.noExpandedMemory, 1);
  uint16_t handle = 9, pages = 9;
  FarPtr area;
  ASSERT_TRUE(allocateArea(k, 20096, handle, pages, area));
  EXPECT_EQ(area.offset, 0);
  EXPECT_NE(area.segment, 0xE000);
  EXPECT_EQ(handle, 9);  // untouched: stays as the caller had it (0 at start-up)
  // More than DOS has: refused.
  FarPtr big;
  uint16_t h = 0, p = 0;
  EXPECT_TRUE(allocateArea(k, 0x40000, h, p, big));  // 256 KB fits in 640 KB
  EXPECT_FALSE(allocateArea(k, 0x80000, h, p, big));
}

TEST(ResidentAreas, AHandlerWithoutTheDeviceNameIsNoManager) {
  EmsKernel e;
  Kernel& k = e.k;
  // A handler that answers every function with success, in a segment
  // without "EMMXXXX0" at offset 0x0A.
  FarPtr fake = e.m.addHandler([](Machine&, Registers& r) { r.setAh(0); });
  e.m.setVector(0x67, fake);
  detectExpandedMemory(k);
  EXPECT_EQ(k.resident.noExpandedMemory, 1);
}

}  // namespace
}  // namespace qv::resident_test
