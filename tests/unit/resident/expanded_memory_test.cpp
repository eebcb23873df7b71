// The program and screen areas in expanded memory: detection, allocation by
// pages, the shared page frame, the saved map, the fallback to DOS memory.
#include "kernel/resident/expanded_memory.h"

#include <gtest/gtest.h>

#include "kernel/core/kernel.h"
#include "kernel/platform/ems.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/residency.h"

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
