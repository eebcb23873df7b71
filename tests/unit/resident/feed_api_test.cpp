// Key feed, the keyboard services hook and the pop-up interface, seen from
// the headless foreground.
// Label: threads
#include <gtest/gtest.h>

#include "kernel/platform/bios_data.h"
#include "kernel/resident/key_feed.h"
#include "kernel/resident/popup_api.h"
#include "kernel/resident/residency.h"
#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// Feeds FEED (a placed text) after setting the delay, then pops down for good.
std::string feedProgram(const std::string& feed, int delay) {
  return R"(
.var DONE 0
    push )" +
         std::to_string(delay) +
         R"(
    SET_KEY_FEED_DELAY
    push ")" +
         feed +
         R"("
    POPDOWN_KEYS
    pushVariable DONE
    activationReason
    push 10
    add
    assignStatement
again:
    POPDOWN
    GOTO again
)";
}

TEST(KeyFeed, TypesIntoTheForegroundAndPopsBackUp) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = feedProgram("dir\\r", 0);
  s.keys = "{Wait:3}";
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "10");  // back up, the reason of before the feed
  const size_t dir = o.dump.find("C:\\>dir\n");
  ASSERT_NE(dir, std::string::npos) << o.dump;
  EXPECT_NE(o.dump.find("C:\\>", dir + 5), std::string::npos) << o.dump;
  // Without a tick the kernel stays down: the foreground has read the keys.
  s.keys = "";
  o = runScenario(s);
  EXPECT_EQ(variableText(*o.kernel, 0), "");
  EXPECT_NE(o.dump.find("C:\\>dir\n"), std::string::npos) << o.dump;
}

TEST(KeyFeed, DelayMakesAPollingForegroundSeeNoKeyBetweenFedKeys) {
  for (int delay : {0, 2}) {
    Scenario s;
    s.tail = " PROG";
    s.programs["PROG"] = feedProgram("ab", delay);
    s.keys = "{Wait:12}";
    Outcome o = runScenario(s);
    int between = 0;  // idle moments with only "a" typed
    for (const std::string& f : o.frames)
      for (int row = 0; row < 25; ++row) between += rowText(f, row) == "C:\\>a";
    EXPECT_EQ(between, delay) << delay;
    EXPECT_NE(o.dump.find("C:\\>ab"), std::string::npos) << o.dump;
    EXPECT_EQ(variableText(*o.kernel, 0), "10");
  }
}

TEST(KeyFeed, FedBytesDecodeAsBiosKeys) {
  Memory mem;
  Kernel k(mem);
  struct Case {
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {std::string("\x00\x3B", 2), {0x3B00}},       {std::string("dir\r"), {'d', 'i', 'r', '\r'}},
      {std::string("ab\x00", 3), {'a', 'b'}},       {std::string("a\x00\x00x", 4), {'a'}},
      {std::string("\x00\x48z", 3), {0x4800, 'z'}},
  };
  for (const Case& c : cases) {
    mem.copyIn(0x5000, c.bytes.data(), c.bytes.size());
    k.resident.keyFeed = 0x5000;
    k.resident.keyFeedCount = static_cast<uint16_t>(c.bytes.size());
    std::vector<uint16_t> got;
    while (auto key = nextFedKey(k)) {
      got.push_back(key->word);
      consumeFedKey(k, *key);
    }
    EXPECT_EQ(got, c.keys);
    EXPECT_EQ(k.resident.keyFeedCount, 0);
  }
}

TEST(TrappedKeys, KeyCodesAndTheTrapTest) {
  EXPECT_EQ(eventKeyCode('x'), 'x');
  EXPECT_EQ(eventKeyCode(0x3B00), (0x3B - 0x0F) | 0x80);
  EXPECT_EQ(eventKeyCode(0x8400), (0x84 - 0x0F) | 0x80);
  EXPECT_FALSE(eventKeyCode(0x8500));
  EXPECT_FALSE(eventKeyCode(0x0E00));
  Memory mem;
  Kernel k(mem);
  k.interp.running = true;
  k.control.keyTrapping = true;
  k.control.onKey[0].keyCode = 'q';
  k.control.onKey[1].keyCode = static_cast<uint8_t>((0x3B - 0x0F) | 0x80);
  k.control.onKey[2].keyCode = static_cast<uint8_t>((0x85 - 0x0F) | 0x80);
  k.control.onKeyCount = 3;
  EXPECT_EQ(trappedKey(k, 'q'), 1);
  EXPECT_EQ(trappedKey(k, 0x3B00), 2);
  EXPECT_EQ(trappedKey(k, 0x8500), 0);  // above 0x84: never trapped
  EXPECT_EQ(trappedKey(k, 'z'), 0);
  k.control.anyKeyEvents = true;
  EXPECT_EQ(trappedKey(k, 'z'), kAnyKeyEvent);
  EXPECT_EQ(trappedKey(k, 0), 0);
  k.resident.active = 1;
  EXPECT_EQ(trappedKey(k, 'q'), 0);
  k.resident.active = 0;
  k.resident.resumeAfterFeed = 1;
  EXPECT_EQ(trappedKey(k, 'q'), 0);
  k.resident.resumeAfterFeed = 0;
  k.interp.running = false;
  EXPECT_EQ(trappedKey(k, 'q'), 0);
}

TEST(HotKey, TestOfKindsAndShiftState) {
  Memory mem;
  Kernel k(mem);
  constexpr uint8_t kShift = 0x01, kAlt = 0x08, kNumLock = 0x20;
  EXPECT_TRUE(isHotKey(k, 0x4C, 0, 0));
  EXPECT_FALSE(isHotKey(k, 0x4C, 0, kNumLock));
  EXPECT_TRUE(isHotKey(k, 0x4C, 0, kNumLock | kShift));
  EXPECT_FALSE(isHotKey(k, 0x4C, 0, kShift));
  EXPECT_FALSE(isHotKey(k, 0x4C, 0, kAlt));
  EXPECT_FALSE(isHotKey(k, 0xCC, 0, 0));  // its release
  k.resident.hotKeyCode = 0x4A;           // keypad minus: any shift state
  EXPECT_TRUE(isHotKey(k, 0x4A, 0, kNumLock | kAlt));
  k.resident.hotKeyCode = 0x3B;  // F1 by make code
  EXPECT_TRUE(isHotKey(k, 0x3B, 0, kAlt | kShift));
  k.resident.hotKeyKind = 0;  // extended key by scan code
  EXPECT_TRUE(isHotKey(k, 0x3B, 0x3B00, 0));
  EXPECT_FALSE(isHotKey(k, 0x3B, 0x543B, 0));  // a character key with that code
  EXPECT_FALSE(isHotKey(k, 0x3B, 0, 0));
  k.resident.hotKeyKind = 1;  // character key
  k.resident.hotKeyCode = 'z';
  EXPECT_TRUE(isHotKey(k, 0x2C, 0x2C7A, 0));
  EXPECT_FALSE(isHotKey(k, 0x2C, 0x7A00, 0));
}

// Waits in the pop-down loop; each API call is answered with its argument
// and the reason of the pop-up.
constexpr const char* kApiProgram = R"(
.var ARG 0
.var REASON 1
again:
    POPDOWN
    pushVariable ARG
    getApiArgument
    pushVariable REASON
    activationReason
    assignStatement
    push ARG
    setApiResult
    GOTO again
)";

TEST(PopUpApi, SynchronousCallIsAnsweredWithTheProgramsResult) {
  Scenario s = programScenario(kApiProgram, "APICALL hello there{Enter}");
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_NE(o.dump.find("AX=4F4B hello there"), std::string::npos) << o.dump;
  EXPECT_EQ(variableText(*o.kernel, 1), "3");
}

TEST(PopUpApi, CallWhileNoProgramRunsPopsUpToThePrompt) {
  // The kernel comes up with reason 3 at its prompt; the hot key (after the
  // guard's ticks) pops it down and the caller then gets the empty result.
  Scenario s;
  s.keys = "APICALL hi{Enter}{Wait:8}{HotKey}{Wait:8}";
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(o.kernel->resident.activationReason, 3);
  EXPECT_EQ(o.kernel->resident.active, 0);
  EXPECT_NE(o.dump.find("AX=4F4B"), std::string::npos) << o.dump;
  bool prompted = false;
  for (const std::string& f : o.frames) prompted = prompted || showsKernelWindow(f);
  EXPECT_TRUE(prompted);
}

TEST(PopUpApi, CallWhileTheKernelIsUpOrBusyGetsZero) {
  Memory mem;
  Kernel k(mem);
  Registers r;
  r.ax = kApiFunction;
  r.dx = kApiCall;
  k.resident.active = 1;
  popUpApi(k, r);
  EXPECT_EQ(r.ax, 0);
  k.resident.active = 0;
  k.resident.keyboardBusy = 1;
  k.resident.keyFeedCount = 3;
  r.ax = kApiFunction;
  r.dx = kApiQueue;
  popUpApi(k, r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(k.resident.apiRequest, 0);
  EXPECT_EQ(k.resident.keyFeedCount, 3);  // nothing changed
}

TEST(PopUpApi, QueuedCallWhileDosIsBusyIsServedAtTheNextTick) {
  Scenario s = programScenario(kApiProgram);
  uint16_t answer = 1, sync = 1;
  s.foreground = [&answer, &sync](Machine& m) {
    const char text[] = "queued";
    const uint16_t seg = 0x9000;
    m.memory().copyIn(Memory::linear(seg, 0), text, 6);
    m.dos().setInDos(1);
    Registers r;
    r.ax = kApiFunction;
    r.dx = kApiQueue;
    r.cx = 6;
    r.es = seg;
    answer = (m.interrupt(0x10, r), r.ax);
    r.ax = kApiFunction;  // a synchronous call now is refused and changes the argument
    r.dx = kApiCall;
    r.cx = 3;
    sync = (m.interrupt(0x10, r), r.ax);
    m.dos().setInDos(0);
    for (;;) m.idle();
  };
  s.keys = "{Wait:2}";
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(sync, 0);
  EXPECT_EQ(variableText(*o.kernel, 1), "3");
  EXPECT_EQ(variableText(*o.kernel, 0), "que");
  EXPECT_EQ(o.kernel->resident.apiRequest, 0);
}

}  // namespace
}  // namespace qv::resident_test
