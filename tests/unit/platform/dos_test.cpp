/*
 * Calls DOS functions through interrupt 0x21 of a fresh machine in each test and checks the
 * registers, memory and host output they leave. Most calls go through one helper that starts from
 * cleared registers; those that pass a pointer in DS:DX fill a register set by hand. Text the
 * machine prints reaches a recording host, which also notes the inside-DOS byte at that moment.
 * The critical error test calls the DOS object directly, since its answer comes from an interrupt
 * 0x24 handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "unit/platform/interrupt_call.h"

namespace qv {
namespace {

struct Output : HostIo {
  std::string text;
  std::string inDosSeen;
  // Set only after the machine is built, because the machine's constructor already takes the host;
  // until then output is recorded without the inside-DOS byte.
  Machine* machine = nullptr;
  void standardOutput(std::string_view bytes) override {
    text += bytes;
    if (machine != nullptr) inDosSeen += std::to_string(machine->dos().inDos());
  }
};

// There is no DS parameter, so DS is 0 in these calls. The result holds the registers after the
// interrupt, carry included.
Registers dos(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
              uint16_t es = 0) {
  return test::callInt(m, 0x21, {.ax = ax, .bx = bx, .cx = cx, .dx = dx, .es = es});
}

TEST(Dos, VersionOutputAndTheInsideDosByte) {
  Output out;
  Machine m({}, &out);
  out.machine = &m;
  Registers r = dos(m, 0x3000);
  EXPECT_EQ(r.al(), 5);
  EXPECT_EQ(r.ah(), 0);
  dos(m, 0x0200, 0, 0, 'H');
  m.memory().copyIn(Memory::linear(0x5000, 0x10), "ello$ignored", 12);
  r = Registers{};
  r.ax = 0x0900;
  r.ds = 0x5000;
  r.dx = 0x10;
  m.interrupt(0x21, r);
  EXPECT_EQ(out.text, "Hello");
  // One digit for each delivery to the host: function 0x02 makes one and function 0x09 hands over
  // its whole text in another. Delivery by character would give five digits.
  EXPECT_EQ(out.inDosSeen, "11") << "set while the function runs";
  r = dos(m, 0x3400);
  EXPECT_EQ(m.memory().read8(Memory::linear(r.es, r.bx)), 0) << "clear between calls";
  EXPECT_EQ((FarPtr{r.es, r.bx}), m.dos().inDosAddress());
}

// The text of function 0x09 wraps with its offset at 64 KB and with its address
// at 1 MB, and stops at 0xFFFF bytes when no '$' ends it.
TEST(Dos, PrintStringWrapsAndStops) {
  struct Case {
    uint16_t ds, dx;
    // 0x5000:0xFFFE is 0x5FFFE, and after two bytes the offset returns to 0, at 0x50000.
    // 0xFFFF:0x000E is 0xFFFFE, and two bytes on the address passes 1 MB and returns to 0.
    uint32_t first, second;  // where "ab" and "c$" lie
  } cases[] = {{0x5000, 0xFFFE, 0x5FFFE, 0x50000}, {0xFFFF, 0x000E, 0xFFFFE, 0x00000}};
  for (const Case& c : cases) {
    Output out;
    Machine m({}, &out);
    out.machine = &m;
    // In the second case these bytes lie in the interrupt vector table, so they are put back after
    // the call.
    const uint8_t saved[2] = {m.memory().read8(c.second), m.memory().read8(c.second + 1)};
    m.memory().copyIn(c.first, "ab", 2);
    m.memory().copyIn(c.second, "c$", 2);
    Registers r;
    r.ax = 0x0900;
    r.ds = c.ds;
    r.dx = c.dx;
    m.interrupt(0x21, r);
    EXPECT_EQ(out.text, "abc") << c.ds;
    m.memory().write8(c.second, saved[0]);
    m.memory().write8(c.second + 1, saved[1]);
  }
  Output out;
  Machine m({}, &out);
  out.machine = &m;
  std::vector<uint8_t> text(0x10000, 'x');
  m.memory().copyIn(Memory::linear(0x6000, 0), text.data(), text.size());
  Registers r;
  r.ax = 0x0900;
  r.ds = 0x6000;
  r.dx = 0x0001;
  m.interrupt(0x21, r);
  EXPECT_EQ(out.text, std::string(0xFFFF, 'x'));
}

TEST(Dos, VectorsPspDtaAndBreakChecking) {
  Machine m;
  Registers r;
  r.ax = 0x2560;
  r.ds = 0x1234;
  r.dx = 0x5678;
  m.interrupt(0x21, r);
  r = dos(m, 0x3560);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
  uint16_t psp = dos(m, 0x6200).bx;
  EXPECT_EQ(dos(m, 0x5100).bx, psp);
  dos(m, 0x5000, 0x4321);
  EXPECT_EQ(dos(m, 0x6200).bx, 0x4321);
  r = Registers{};
  r.ax = 0x1A00;
  r.ds = 0x2000;
  r.dx = 0x0080;
  m.interrupt(0x21, r);
  r = dos(m, 0x2F00);
  EXPECT_EQ((FarPtr{r.es, r.bx}), (FarPtr{0x2000, 0x0080}));
  dos(m, 0x3301, 0, 0, 1);
  EXPECT_EQ(dos(m, 0x3300).dl(), 1);
  dos(m, 0x3301, 0, 0, 0);
  EXPECT_EQ(dos(m, 0x3300).dl(), 0);
}

TEST(Dos, MemoryBlocksAllocateResizeAndFree) {
  Machine m;
  // No block can have 0xFFFF paragraphs, so the request fails and BX reports the largest free
  // block, kept for comparison at the end.
  uint16_t largest = dos(m, 0x4800, 0xFFFF).bx;
  EXPECT_TRUE(dos(m, 0x4800, 0xFFFF).carry());
  EXPECT_EQ(dos(m, 0x4800, 0xFFFF).ax, Dos::kNoMemory);
  Registers a = dos(m, 0x4800, 0x100);
  ASSERT_FALSE(a.carry());
  Registers b = dos(m, 0x4800, 0x100);
  ASSERT_FALSE(b.carry());
  EXPECT_EQ(b.ax, a.ax + 0x101) << "blocks follow each other with a control block between";
  // The control block is the paragraph just below the block: 'M' marks one that is not the last,
  // and the word at offset 3 is the size in paragraphs.
  EXPECT_EQ(m.memory().read8(a.ax - 1, 0), 'M');
  EXPECT_EQ(m.memory().read16(a.ax - 1, 3), 0x100);

  // A block cannot grow into its neighbour; it can shrink and grow back.
  Registers g = dos(m, 0x4A00, 0x200, 0, 0, a.ax);
  EXPECT_TRUE(g.carry());
  EXPECT_EQ(g.bx, 0x100);
  EXPECT_FALSE(dos(m, 0x4A00, 0x80, 0, 0, a.ax).carry());
  EXPECT_FALSE(dos(m, 0x4A00, 0x100, 0, 0, a.ax).carry());
  // Freed neighbours join: the first block then grows across the second.
  EXPECT_FALSE(dos(m, 0x4900, 0, 0, 0, b.ax).carry());
  // The two blocks and the control block between them give only 0x201 paragraphs, so 0x300 also
  // needs the free memory after the second.
  EXPECT_FALSE(dos(m, 0x4A00, 0x300, 0, 0, a.ax).carry());
  EXPECT_FALSE(dos(m, 0x4900, 0, 0, 0, a.ax).carry());
  EXPECT_EQ(dos(m, 0x4800, 0xFFFF).bx, largest) << "everything free again";
  EXPECT_TRUE(dos(m, 0x4900, 0, 0, 0, 0x1234).carry()) << "not a block";
}

TEST(Dos, DateAndTimeFollowTheVirtualClock) {
  MachineOptions o;
  o.start = DateTime{1991, 12, 31, 23, 59, 59, 0};
  Machine m(o);
  Registers d = dos(m, 0x2A00);
  EXPECT_EQ(d.cx, 1991);
  EXPECT_EQ(d.dh(), 12);
  EXPECT_EQ(d.dl(), 31);
  EXPECT_EQ(d.al(), 2) << "a Tuesday";
  Registers t = dos(m, 0x2C00);
  EXPECT_EQ(t.ch(), 23);
  EXPECT_EQ(t.cl(), 59);
  EXPECT_EQ(t.dh(), 59);
  // At about 18.2 ticks a second, 18 ticks fall just short of a second and 19 pass it, which
  // carries the clock over midnight, month and year.
  for (int i = 0; i < 19; ++i) m.timerTick();  // just over a second
  d = dos(m, 0x2A00);
  EXPECT_EQ(d.cx, 1992);
  EXPECT_EQ(d.dh(), 1);
  EXPECT_EQ(d.dl(), 1);
  EXPECT_EQ(dos(m, 0x2C00).ch(), 0);
}

TEST(Dos, CriticalErrorGoesThroughInterrupt24) {
  Machine m;
  Registers seen;
  // Starts at a value the handler would not store, so the check for 0 also fails if the handler
  // never runs.
  uint8_t inDosInside = 0xFF;
  m.setVector(0x24, m.addHandler([&](Machine& mm, Registers& r) {
    seen = r;
    inDosInside = mm.dos().inDos();
    r.setAl(1);  // retry
  }));
  m.dos().setInDos(1);
  EXPECT_EQ(m.dos().criticalError(0x02, 0x38, 3), CriticalAnswer::Retry);
  EXPECT_EQ(seen.di & 0xFF, 0x02);
  EXPECT_EQ(seen.ah(), 0x38);
  EXPECT_EQ(seen.al(), 3);
  EXPECT_EQ(inDosInside, 0);
  EXPECT_EQ(m.dos().inDos(), 1);
  m.dos().setInDos(0);
  // DOS's own handler answers fail.
  Machine plain;
  EXPECT_EQ(plain.dos().criticalError(0x02, 0x38, 2), CriticalAnswer::Fail);
}

TEST(Dos, FunctionsWithoutDrivesFailAsInvalid) {
  Machine m;
  Registers r = dos(m, 0x3D00);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

}  // namespace
}  // namespace qv
