/*
 * Checks interrupt dispatch and port I/O, each test on its own Machine. A handler is a callable
 * bound to a far address and a vector holds such an address, so an interrupt goes from vector to
 * address to callable. The caller's Registers carry arguments in and results out. An address with
 * no handler goes to the code runner if one is set, and otherwise acts as a plain return.
 */
#include <gtest/gtest.h>

#include "kernel/platform/machine.h"

namespace qv {
namespace {

TEST(InterruptVectors, HookChainsToThePreviousHandlerAndSeesItsResults) {
  Machine m;
  FarPtr first = m.addHandler([](Machine&, Registers& r) {
    r.bx = static_cast<uint16_t>(r.ax + 1);
    r.setCarry(true);
  });
  m.setVector(0x60, first);
  // Read before the vector is replaced: afterwards it would give the hook's own address, and the
  // hook would call itself.
  FarPtr previous = m.vector(0x60);
  FarPtr hook = m.addHandler([previous](Machine& mm, Registers& r) {
    r.ax = 41;
    // Runs on the same Registers, so ax = 41 gives bx = 42 on return, and cx becomes 84.
    mm.callHandler(previous, r);
    r.cx = static_cast<uint16_t>(r.bx * 2);
  });
  m.setVector(0x60, hook);

  Registers r;
  m.interrupt(0x60, r);
  EXPECT_EQ(r.bx, 42);
  EXPECT_EQ(r.cx, 84);
  EXPECT_TRUE(r.carry()) << "flags set by a handler reach the interrupted code";
  EXPECT_TRUE(r.flag(Registers::kInterrupt)) << "the return restores the interrupt flag";
}

TEST(InterruptVectors, HandlerRunsWithInterruptsOffAndMayReplaceItself) {
  Machine m;
  // Starts true so that the check below also fails if the handler never runs.
  bool ifInside = true;
  FarPtr at{0x3000, 0x0104};
  m.registerHandler(at, [&](Machine& mm, Registers& r) {
    ifInside = r.flag(Registers::kInterrupt);
    mm.removeHandler(FarPtr{0x3000, 0x0104});  // the running copy must survive this
    r.dx = 7;
  });
  m.setVector(0x61, at);
  Registers r;
  m.interrupt(0x61, r);
  EXPECT_FALSE(ifInside);
  EXPECT_EQ(r.dx, 7);
  EXPECT_FALSE(m.hasHandler(at));
  // No code at the address any more: the interrupt acts as an IRET.
  r.dx = 0;
  m.interrupt(0x61, r);
  EXPECT_EQ(r.dx, 0);
}

TEST(InterruptVectors, BytesBeforeAHandlerAreReadableThroughItsVector) {
  Machine m;
  FarPtr entry = m.addHandler([](Machine&, Registers&) {});
  uint32_t at = Memory::linear(entry);
  m.memory().copyIn(at - 4, "qvtk", 4);
  m.setVector(0xC9, entry);

  FarPtr v = m.vector(0xC9);
  char sig[5] = {};
  m.memory().copyOut(Memory::linear(v) - 4, sig, 4);
  EXPECT_STREQ(sig, "qvtk");
  EXPECT_EQ(m.memory().read8(at), 0xCF) << "the entry reads as IRET";
  // A handler at an address the kernel chose keeps its neighbours intact.
  FarPtr own{0x2345, 0x0010};
  // Written before the registration, so a registration that touched bytes below its entry would
  // show.
  m.memory().copyIn(Memory::linear(own) - 4, "qvtk", 4);
  m.registerHandler(own, [](Machine&, Registers&) {});
  m.memory().copyOut(Memory::linear(own) - 4, sig, 4);
  EXPECT_STREQ(sig, "qvtk");
}

TEST(InterruptVectors, AddressWithoutHandlerGoesToTheCodeRunner) {
  Machine m;
  FarPtr code{0x4000, 0x0000};
  m.setVector(0x62, code);
  FarPtr seen{};
  m.setCodeRunner([&](Machine&, FarPtr at, Registers& r) {
    seen = at;
    r.ax = 0x1234;
    return true;
  });
  Registers r;
  m.interrupt(0x62, r);
  EXPECT_EQ(seen, code);
  EXPECT_EQ(r.ax, 0x1234);
}

TEST(Ports, DevicesAndUnknownPorts) {
  Machine m;
  EXPECT_EQ(m.in(0x0123), 0xFF);
  m.out(0x0123, 0x5A);
  EXPECT_EQ(m.ports().lastWrite(0x0123), 0x5A);
  // Retrace bits toggle, so a wait for either edge ends.
  uint8_t a = m.in(0x3DA), b = m.in(0x3DA), c = m.in(0x3DA), d = m.in(0x3DA);
  EXPECT_NE(a & 0x08, c & 0x08);
  EXPECT_NE(a & 0x01, b & 0x01);
  // The pattern repeats after four reads, which is why d has to be read although its value is
  // unused.
  EXPECT_EQ(a, m.in(0x3DA));
  (void)d;
  // Speaker: channel 2 at 1000 Hz, gate and data on.
  uint16_t divisor = static_cast<uint16_t>(1193180 / 1000);
  // Selects channel 2, low byte then high: the divisor 1193 (0x04A9) goes out as 0xA9, 0x04.
  m.out(0x43, 0xB6);
  m.out(0x42, divisor & 0xFF);
  m.out(0x42, divisor >> 8);
  EXPECT_EQ(m.ports().speakerFrequency(), 0u);
  m.out(0x61, m.in(0x61) | 0x03);
  EXPECT_EQ(m.ports().speakerFrequency(), 1193180u / divisor);
  // Clearing the data bit alone silences the speaker, with the gate still on.
  m.out(0x61, m.in(0x61) & ~0x02);
  EXPECT_EQ(m.ports().speakerFrequency(), 0u);
  m.out(0x3D9, 0x15);
  EXPECT_EQ(m.in(0x3D9), 0x15);
}

}  // namespace
}  // namespace qv
