#include <gtest/gtest.h>

#include <vector>

#include "host/headless/key_script.h"
#include "kernel/platform/bios.h"
#include "kernel/platform/machine.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {
namespace {

// Sends the codes of a key script through port 0x60 and interrupt 0x09.
void type(Machine& m, std::string_view script) {
  KeyScript s = parseKeyScript(script);
  ASSERT_TRUE(s.ok()) << s.error;
  for (const KeyEvent& e : s.events) {
    if (e.kind == KeyEvent::Kind::Tick) {
      m.timerTick();
      continue;
    }
    if (e.extended) m.keyboardCode(0xE0);
    m.keyboardCode(e.code, e.word);
  }
}

std::vector<uint16_t> drain(Machine& m, uint8_t readFn) {
  std::vector<uint16_t> words;
  for (;;) {
    Registers r;
    r.setAh(static_cast<uint8_t>(readFn + 1));
    m.interrupt(0x16, r);
    if (r.zero()) return words;
    r.setAh(readFn);
    m.interrupt(0x16, r);
    words.push_back(r.ax);
  }
}

struct KeyCase {
  const char* script;
  std::vector<uint16_t> plain;     // what functions 0x01 / 0x00 give
  std::vector<uint16_t> enhanced;  // what 0x11 / 0x10 give
};

TEST(BiosKeyboard, KeysBecomeBiosWords) {
  const KeyCase cases[] = {
      {"a", {0x1E61}, {0x1E61}},
      {"A", {0x1E41}, {0x1E41}},
      {"{Alt+K}", {0x2500}, {0x2500}},
      {"{Ctrl+C}", {0x2E03}, {0x2E03}},
      {"{F1}{F12}", {0x3B00, 0x8600}, {0x3B00, 0x8600}},
      {"{Enter}{Esc}{Bksp}{Tab}",
       {0x1C0D, 0x011B, 0x0E08, 0x0F09},
       {0x1C0D, 0x011B, 0x0E08, 0x0F09}},
      {"{Up}{CtrlLeft}", {0x4800, 0x7300}, {0x48E0, 0x73E0}},
      // Keypad 5 in its cursor meaning exists only for the enhanced functions.
      {"{HotKey}", {}, {0x4CF0}},
      {"{Shift+HotKey}", {0x4C35}, {0x4C35}},
      {"{NumLock}{HotKey}", {0x4C35}, {0x4C35}},
      {"{Scan:68}", {0x6800}, {0x6800}},
      {"{Char:E1}", {0x00E1}, {0x00E1}},  // typed with Alt and the keypad
      {"{{", {0x1A7B}, {0x1A7B}},
      {"{Char:00}", {0x0300}, {0x0300}},
  };
  for (const KeyCase& c : cases) {
    for (bool enhanced : {false, true}) {
      Machine m;
      type(m, c.script);
      EXPECT_EQ(drain(m, enhanced ? 0x10 : 0x00), enhanced ? c.enhanced : c.plain)
          << c.script << (enhanced ? " (enhanced)" : "");
    }
  }
}

TEST(BiosKeyboard, ShiftFlagsFollowMakeAndBreakCodes) {
  Machine m;
  Bios& bios = m.bios();
  m.keyboardCode(pckey::kAlt);
  EXPECT_EQ(bios.shiftFlags() & pckey::kFlagAlt, pckey::kFlagAlt);
  m.keyboardCode(0x25);
  m.keyboardCode(0x25 | 0x80);
  EXPECT_EQ(bios.shiftFlags() & pckey::kFlagAlt, pckey::kFlagAlt);
  m.keyboardCode(pckey::kAlt | 0x80);
  EXPECT_EQ(bios.shiftFlags(), 0);
  EXPECT_EQ(bios.peekKey(), 0x2500);
  // Break codes alone add nothing to the ring.
  m.keyboardCode(0x1E | 0x80);
  bios.readKey();
  EXPECT_FALSE(bios.peekKey());
  // NumLock toggles on its make code only; a held key does not toggle again.
  type(m, "{NumLock}");
  EXPECT_EQ(bios.shiftFlags(), pckey::kFlagNumLock);
  Registers r;
  r.setAh(0x02);
  m.interrupt(0x16, r);
  EXPECT_EQ(r.al(), pckey::kFlagNumLock);
  type(m, "{NumLock}");
  EXPECT_EQ(bios.shiftFlags(), 0);
  // The grey Ins toggles the insert state.
  type(m, "{Ins}");
  EXPECT_EQ(bios.shiftFlags(), pckey::kFlagInsert);
}

TEST(BiosKeyboard, CtrlBreakEmptiesTheRingAndRaisesInterrupt1B) {
  Machine m;
  int breaks = 0;
  m.setVector(0x1B, m.addHandler([&](Machine&, Registers&) { ++breaks; }));
  type(m, "ab{Break}");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(drain(m, 0x00), std::vector<uint16_t>{0x0000});
  EXPECT_EQ(m.memory().read8(bda::kSegment, bda::kBreakFlag), 0x80);
}

TEST(BiosKeyboard, RingHoldsFifteenKeys) {
  Machine m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.bios().storeKey(0x1E61 + i), i < 15) << i;
  std::vector<uint16_t> words = drain(m, 0x00);
  ASSERT_EQ(words.size(), 15u);
  EXPECT_EQ(words.front(), 0x1E61);
  EXPECT_EQ(words.back(), 0x1E61 + 14);
  // The ring wraps: more keys after reading.
  type(m, "xy");
  EXPECT_EQ(drain(m, 0x00), (std::vector<uint16_t>{0x2D78, 0x1579}));
}

TEST(BiosKeyboard, ReadWaitsThroughTheHost) {
  struct Typist : HostIo {
    int idles = 0;
    void idle(Machine& m, WaitKind) override {
      if (++idles == 3) m.bios().storeKey(0x1071);
    }
  } host;
  Machine m({}, &host);
  Registers r;
  r.setAh(0x00);
  m.interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x1071);
  EXPECT_EQ(host.idles, 3);
}

}  // namespace
}  // namespace qv
