// Pop-up and pop-down over the headless foreground: hot key, guard, NumLock,
// resumed INPUT, timer events and trapped keys.
// Label: threads
#include <gtest/gtest.h>

#include "kernel/resident/residency.h"
#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// INPUT into variable 0, print it, end.
constexpr const char* kInputProgram = R"(
.var LINE 0
    pushVariable LINE
    push 1, 40, 40, 0, 1, 0
    INPUT_LINE
    push "got "
    PRINT_ITEM
    push LINE
    PRINT_ITEM
    PRINT_END_OF_LINE
    END
)";

// Every character and attribute, so that a lost or shifted cell shows.
std::string patternedScreen() {
  std::string cells(4000, '\0');
  for (int i = 0; i < 2000; ++i) {
    cells[2 * i] = static_cast<char>(0x20 + (i * 7) % 0xDF);
    cells[2 * i + 1] = static_cast<char>((i * 13) % 0x100);
  }
  return cells;
}

TEST(PopUp, HotKeyPopsUpOverTheForegroundAndPopsDownRestoringIt) {
  Scenario plain;
  plain.screen = patternedScreen();
  plain.keys = "dir{Enter}echo{Wait:1}";
  Outcome before = runScenario(plain);
  Scenario s = plain;
  s.keys = "dir{Enter}echo{HotKey}{Wait:8}{HotKey}{Wait:1}";
  Outcome o = runScenario(s);
  EXPECT_EQ(o.cells, before.cells) << o.dump;
  bool shown = false;
  for (const std::string& f : o.frames) shown = shown || showsKernelWindow(f);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(showsKernelWindow(o.cells));
  // Popping up again shows the prompt line where it was.
  s.keys += "{HotKey}";
  o = runScenario(s);
  EXPECT_TRUE(showsKernelWindow(o.cells));
  EXPECT_EQ(rowText(o.cells, 1).substr(0, 3), "\xBA- ") << o.dump;
}

TEST(PopUp, HotKeyWithinSevenTicksOfAPopUpIsIgnored) {
  Scenario s = programScenario(kInputProgram, "{Wait:6}{HotKey}ab{Enter}");
  Outcome o = runScenario(s);
  EXPECT_TRUE(showsKernelWindow(o.cells)) << o.dump;
  EXPECT_NE(o.dump.find("got ab"), std::string::npos) << o.dump;
  s.keys = "{Wait:7}{HotKey}ab{Enter}";
  o = runScenario(s);
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
}

TEST(PopUp, InputSuspendedByTheHotKeyResumesWithItsText) {
  Scenario s = programScenario(kInputProgram, "{Wait:8}abc{HotKey}xy{HotKey}de{Enter}");
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "abcde");
  EXPECT_NE(o.dump.find("got abcde"), std::string::npos) << o.dump;
  // The foreground got the keys typed while the kernel was down.
  Scenario fg = s;
  fg.keys = "{Wait:8}abc{HotKey}xy";
  o = runScenario(fg);
  EXPECT_NE(o.dump.find("C:\\>xy"), std::string::npos) << o.dump;
}

TEST(PopUp, KeypadFiveFollowsNumLockAndShift) {
  Scenario s;
  s.keys = "{NumLock}{HotKey}";
  Outcome o = runScenario(s);
  EXPECT_FALSE(showsKernelWindow(o.cells));
  EXPECT_NE(o.dump.find("C:\\>5"), std::string::npos) << o.dump;
  s.keys = "{NumLock}{Shift+HotKey}";
  o = runScenario(s);
  EXPECT_TRUE(showsKernelWindow(o.cells)) << o.dump;
  s.keys = "{Shift+HotKey}";  // NumLock off: Shift makes it the digit
  o = runScenario(s);
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
}

TEST(PopUp, MonochromeDisplayIsSavedAndRestored) {
  Scenario plain;
  plain.mono = true;
  plain.keys = "ver{Wait:1}";
  Outcome before = runScenario(plain);
  Scenario s = plain;
  s.keys = "ver{HotKey}{Wait:8}{HotKey}{Wait:1}";
  Outcome o = runScenario(s);
  EXPECT_EQ(o.cells, before.cells) << o.dump;
  bool shown = false;
  for (const std::string& f : o.frames) shown = shown || showsKernelWindow(f);
  EXPECT_TRUE(shown);
}

TEST(PopUp, CanPopUpByVideoModeFeedAndDos) {
  Memory mem;
  Kernel k(mem);
  ResidentState& rs = k.resident;
  rs.inDosAddress = {0x0070, 0x0010};
  struct Case {
    uint8_t mode;
    uint16_t saveSize;
    PopUp expected;
  };
  const Case cases[] = {{3, 4096, PopUp::Now},        {7, 4096, PopUp::Now},
                        {0, 4096, PopUp::Now},        {4, 4096, PopUp::Refused},
                        {6, 16384, PopUp::Now},       {8, 16384, PopUp::Refused},
                        {0x13, 16384, PopUp::Refused}};
  for (const Case& c : cases) {
    rs.videoMode = c.mode;
    k.screen.saveSize = c.saveSize;
    rs.resumeAfterFeed = 1;
    k.control.pendingKey = 3;
    EXPECT_EQ(canPopUp(k), c.expected) << int(c.mode);
    // A refusal by the mode drops the feed's resumption and the key event.
    EXPECT_EQ(rs.resumeAfterFeed, c.expected == PopUp::Refused ? 0 : 1) << int(c.mode);
    EXPECT_EQ(k.control.pendingKey, c.expected == PopUp::Refused ? 0 : 3) << int(c.mode);
  }
  rs.videoMode = 3;
  mem.write8(Memory::linear(rs.inDosAddress), 1);
  EXPECT_EQ(canPopUp(k), PopUp::Deferred);
  EXPECT_EQ(rs.popUpPending, 1);
  rs.keyFeedCount = 1;
  EXPECT_EQ(canPopUp(k), PopUp::Refused);
  rs.keyFeedCount = 0;
  rs.diskBusy = 1;
  EXPECT_EQ(canPopUp(k), PopUp::Refused);
}

// Pops down at once and again after every event; the handler records why
// the kernel came up and whether it printed.
constexpr const char* kEventProgram = R"(
.var REASON 0
.var COUNT 1
    pushVariable COUNT
    push 0
    assignStatement
    push 5
    ON_TIMER handler
    push "x"
    ON_KEY handler
    KEY_TRAPPING_ON
again:
    POPDOWN
    GOTO again
handler:
    pushVariable REASON
    activationReason
    assignStatement
    push COUNT, 1
    ADD_ASSIGN
    RETURN
)";

TEST(PopUp, TimerEventPopsUpWithReasonTwoWithoutShowingTheScreen) {
  Scenario s = programScenario(kEventProgram, "{Wait:5}");
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 1), "0");  // countdown 5..0, not yet
  s.keys = "{Wait:7}";
  o = runScenario(s);
  EXPECT_EQ(variableText(*o.kernel, 0), "2");
  EXPECT_EQ(variableText(*o.kernel, 1), "1");
  // Only the start-up pop-up showed the kernel screen.
  int shown = 0;
  for (size_t i = 1; i < o.frames.size(); ++i)
    shown += showsKernelWindow(o.frames[i]) && !showsKernelWindow(o.frames[i - 1]);
  EXPECT_LE(shown, 1);
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
}

TEST(PopUp, TrappedKeyIsSwallowedAndPopsUpWithReasonOne) {
  Scenario s = programScenario(kEventProgram, "abxcd");
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "1");
  EXPECT_EQ(variableText(*o.kernel, 1), "1");
  EXPECT_NE(o.dump.find("C:\\>abcd"), std::string::npos) << o.dump;
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
}

}  // namespace
}  // namespace qv::resident_test
