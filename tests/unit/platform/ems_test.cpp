#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "kernel/platform/ems.h"
#include "kernel/platform/machine.h"
#include "unit/platform/interrupt_call.h"

namespace qv {
namespace {

Registers ems(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  return test::callInt(m, 0x67, {.ax = ax, .bx = bx, .dx = dx});
}

uint8_t frameByte(const Machine& m, unsigned physical, uint16_t offset) {
  return m.memory().read8(Memory::linear(0xE000, 0) + physical * 16384u + offset);
}

TEST(ExpandedMemory, DeviceNameVersionAndFrame) {
  Machine m;
  FarPtr v = m.vector(0x67);
  char name[9] = {};
  m.memory().copyOut(Memory::linear(v.segment, 0x0A), name, 8);
  EXPECT_STREQ(name, "EMMXXXX0");
  EXPECT_EQ(ems(m, 0x4600).ah(), 0);
  Registers r = ems(m, 0x4100);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.bx, 0xE000);

  MachineOptions none;
  none.ems = false;
  Machine bare(none);
  v = bare.vector(0x67);
  bare.memory().copyOut(Memory::linear(v.segment, 0x0A), name, 8);
  EXPECT_STRNE(name, "EMMXXXX0");
  EXPECT_EQ(bare.ems(), nullptr);
}

TEST(ExpandedMemory, MappingChangesWhatTheFrameHolds) {
  Machine m;
  Registers a = ems(m, 0x4300, 3);
  ASSERT_EQ(a.ah(), 0);
  uint16_t h = a.dx;
  ASSERT_EQ(ems(m, 0x4400, 0, h).ah(), 0);  // logical 0 -> physical 0
  m.memory().write8(Memory::linear(0xE000, 5), 0xAA);
  ASSERT_EQ(ems(m, 0x4400, 1, h).ah(), 0);  // logical 1 -> physical 0
  EXPECT_EQ(frameByte(m, 0, 5), 0x00) << "a fresh page is in the frame";
  m.memory().write8(Memory::linear(0xE000, 5), 0xBB);
  ASSERT_EQ(ems(m, 0x4400, 0, h).ah(), 0);
  EXPECT_EQ(frameByte(m, 0, 5), 0xAA) << "page 0 kept what was written through the frame";
  ASSERT_EQ(ems(m, 0x4403, 1, h).ah(), 0);  // logical 1 -> physical 3
  EXPECT_EQ(frameByte(m, 3, 5), 0xBB);

  // Errors: AH non-zero, nothing changes.
  EXPECT_EQ(ems(m, 0x4400, 3, h).ah(), ExpandedMemory::kBadLogicalPage);
  EXPECT_EQ(ems(m, 0x4404, 0, h).ah(), ExpandedMemory::kBadPhysicalPage);
  EXPECT_EQ(ems(m, 0x4400, 0, 99).ah(), ExpandedMemory::kBadHandle);
  EXPECT_EQ(ems(m, 0x4300, 0).ah(), ExpandedMemory::kZeroPages);
  EXPECT_EQ(ems(m, 0x4300, 257).ah(), ExpandedMemory::kTooManyPages);
  EXPECT_EQ(ems(m, 0x4300, 254).ah(), ExpandedMemory::kNoFreePages);
  EXPECT_EQ(frameByte(m, 0, 5), 0xAA);
  EXPECT_EQ(ems(m, 0x4500, 0, h).ah(), 0);
  EXPECT_EQ(ems(m, 0x4500, 0, h).ah(), ExpandedMemory::kBadHandle);
  EXPECT_EQ(ems(m, 0x4300, 256).ah(), 0) << "released pages are free again";
}

// A page mapped where it already is stays as the frame holds it; the same
// logical page of another handle is another page.
TEST(ExpandedMemory, RemappingAPageInPlaceKeepsTheFrame) {
  Machine m;
  uint16_t a = ems(m, 0x4300, 1).dx;
  uint16_t b = ems(m, 0x4300, 1).dx;
  ems(m, 0x4400, 0, a);
  m.memory().write8(Memory::linear(0xE000, 7), 0x5A);
  ASSERT_EQ(ems(m, 0x4400, 0, a).ah(), 0);
  EXPECT_EQ(frameByte(m, 0, 7), 0x5A);
  ems(m, 0x4400, 0, b);
  EXPECT_EQ(frameByte(m, 0, 7), 0x00) << "handle b's page 0";
  ems(m, 0x4400, 0, a);
  EXPECT_EQ(frameByte(m, 0, 7), 0x5A);

  // A restored map equal to the current one keeps what was written since.
  ASSERT_EQ(ems(m, 0x4700, 0, b).ah(), 0);
  m.memory().write8(Memory::linear(0xE000, 7), 0x6B);
  ASSERT_EQ(ems(m, 0x4800, 0, b).ah(), 0);
  EXPECT_EQ(frameByte(m, 0, 7), 0x6B);
  ems(m, 0x4400, 0, b);
  ems(m, 0x4400, 0, a);
  EXPECT_EQ(frameByte(m, 0, 7), 0x6B);
}

// Pages move only up to their last non-zero bytes: whatever a page or the
// frame held further up must never show through. Each step writes bytes
// through the frame, maps a page of the handle at physical page 0 and reads
// the frame.
TEST(ExpandedMemory, ShortAndEmptiedPagesLeaveNothingBehind) {
  using Bytes = std::vector<std::pair<uint16_t, uint8_t>>;
  struct Step {
    Bytes written;
    uint16_t page;
    Bytes expected;
  };
  const Step steps[] = {
      {{}, 0, {}},
      {{{3, 0x11}, {16000, 0x11}}, 1, {{3, 0}, {16000, 0}}},  // 16000: the last kilobyte
      {{{10, 0x22}}, 0, {{3, 0x11}, {10, 0}, {16000, 0x11}}},
      {{{16000, 0}}, 1, {{10, 0x22}, {16000, 0}}},  // page 0 ends low now
      {{{12000, 0x44}}, 0, {{3, 0x11}, {12000, 0}, {16000, 0}}},
      {{}, ExpandedMemory::kNoPage, {{3, 0x11}}},  // unmapped: the frame keeps its bytes
      {{{15000, 0x33}}, 1, {{12000, 0x44}, {15000, 0}}},
  };
  Machine m;
  const uint16_t h = ems(m, 0x4300, 2).dx;
  int n = 0;
  for (const Step& step : steps) {
    for (auto [offset, v] : step.written) m.memory().write8(Memory::linear(0xE000, offset), v);
    ASSERT_EQ(ems(m, 0x4400, step.page, h).ah(), 0) << "step " << n;
    for (auto [offset, v] : step.expected)
      EXPECT_EQ(frameByte(m, 0, offset), v) << "step " << n << ", offset " << offset;
    ++n;
  }
}

TEST(ExpandedMemory, SaveAndRestoreTheMap) {
  Machine m;
  uint16_t fg = ems(m, 0x4300, 1).dx;
  uint16_t kernel = ems(m, 0x4300, 2).dx;
  ems(m, 0x4400, 0, fg);
  m.memory().write8(Memory::linear(0xE000, 0), 0x11);  // the foreground's byte

  ASSERT_EQ(ems(m, 0x4700, 0, kernel).ah(), 0);
  EXPECT_EQ(ems(m, 0x4700, 0, kernel).ah(), ExpandedMemory::kAlreadySaved);
  ems(m, 0x4400, 0, kernel);
  ems(m, 0x4401, 1, kernel);
  m.memory().write8(Memory::linear(0xE000, 0), 0x22);
  EXPECT_EQ(frameByte(m, 0, 0), 0x22);
  ASSERT_EQ(ems(m, 0x4800, 0, kernel).ah(), 0);
  EXPECT_EQ(frameByte(m, 0, 0), 0x11) << "the foreground's page is back";
  EXPECT_EQ(ems(m, 0x4800, 0, kernel).ah(), ExpandedMemory::kNoSavedMap);
  ems(m, 0x4400, 0, kernel);
  EXPECT_EQ(frameByte(m, 0, 0), 0x22) << "the kernel's page kept its byte";
}

}  // namespace
}  // namespace qv
