// Key reading goes to the keyboard services found before the kernel's hook.
#include "kernel/screen/keyboard.h"

#include "kernel/screen/display.h"
#include "kernel/screen/text_output.h"
#include "tests/unit/screen/screen_fixture.h"

namespace qv::test {
namespace {

using KeyboardTest = ScreenFixture;

// Calls the key functions directly. A script queued by keys() reaches the keyboard one event per
// idle moment; the functions return -1 for no key, 0 for an ordinary and 1 for an extended one,
// and leave its byte in lastKeyByte.
TEST_F(KeyboardTest, KeysComeFromTheCapturedServicesNotTheCurrentHook) {
  k.screen.keyboardServices = machine.vector(0x16);
  int hookCalls = 0;
  machine.setVector(0x16, machine.addHandler([&](Machine&, Registers&) { ++hookCalls; }));
  EXPECT_EQ(pollKey(k), -1);
  keys("a{F1}");
  EXPECT_EQ(getKey(k), 0);
  EXPECT_EQ(k.screen.lastKeyByte, 'a');
  EXPECT_EQ(getKey(k), 1);
  EXPECT_EQ(k.screen.lastKeyByte, 0x3B);
  keys("b");
  while (!host.events.empty()) machine.idle();  // the key arrives
  EXPECT_EQ(pollKey(k), 0);
  EXPECT_EQ(k.screen.lastKeyByte, 'b');
  EXPECT_EQ(hookCalls, 0);
}

TEST_F(KeyboardTest, WaitsGiveUpOnRequests) {
  k.interp.popDownRequest = 1;
  keys("x");
  const size_t events = host.events.size();
  // A pending request also gives 0, the same as an ordinary key, so a caller has to look at the
  // request flags before using lastKeyByte.
  EXPECT_EQ(getKey(k), 0);
  EXPECT_EQ(host.events.size(), events);  // nothing was read or waited for
  k.interp.popDownRequest = 0;
  k.interp.breakRequest = 1;
  EXPECT_EQ(getKey(k), 0);
}

TEST_F(KeyboardTest, RestoreUserDisplayGivesTheScreenBack) {
  machine.memory().write8(machine.visibleCells() + 2 * 80 * 2, 'U');
  setDisplayCursor(k, 0, 7, 3);
  // The fixture captured the display once already, before the U and the cursor were set; without a
  // second capture the restore would bring back the older picture.
  captureUserDisplay(k);
  putText(k, "kernel");
  EXPECT_EQ(charAt(0, 0), 0xC9);
  restoreUserDisplay(k);
  EXPECT_EQ(charAt(0, 2), 'U');
  EXPECT_EQ(charAt(0, 0), ' ');
  EXPECT_EQ(k.screen.kernelScreenShown, 0);
  // Row 3 in the high byte, column 7 in the low one.
  EXPECT_EQ(machine.memory().read16(0x40, 0x50), 0x0307);
  showKernelScreen(k);  // the next activation shows the saved window again
  EXPECT_EQ(row(1).substr(0, 7), "\xBAkernel");
}

}  // namespace
}  // namespace qv::test
