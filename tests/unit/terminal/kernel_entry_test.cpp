#include "host/kernel_entry.h"

#include <gtest/gtest.h>

#include <memory>

#include "kernel/kernel.h"

namespace qv {
namespace {

// Whether a burst of text may bypass the PC's keyboard: only while no kernel
// alive watches keys of text.
TEST(KernelEntry, KernelMayTakeTextWhileARunOrATextHotKeyWatchesIt) {
  struct Case {
    bool running;
    uint8_t kind, code;
    bool takes;
  } cases[] = {
      {false, 2, 0x4C, false},  // keypad 5, the default hot key
      {false, 2, 0x58, false},  // F12
      {false, 0, 0x3B, false},  // F1, an extended key
      {true, 2, 0x4C, true},    // a program runs: it may trap keys
      {false, 1, 'x', true},    // a character
      {false, 2, 0x1E, true},   // the make code of the A key
      {false, 2, 0x38, true},   // Alt, which a character outside ASCII is typed with
  };
  Memory mem;
  for (const Case& c : cases) {
    auto k = std::make_shared<Kernel>(mem);
    k->interp.running = c.running;
    k->resident.hotKeyKind = c.kind;
    k->resident.hotKeyCode = c.code;
    noteKernel(k);
    EXPECT_EQ(kernelMayTakeText(), c.takes)
        << c.running << " " << int{c.kind} << " " << int{c.code};
  }
  EXPECT_FALSE(kernelMayTakeText()) << "no kernel is alive";
}

}  // namespace
}  // namespace qv
