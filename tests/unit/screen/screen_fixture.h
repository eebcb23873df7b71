// A kernel on a virtual PC with a key script, a recording printer and readers
// for the display cells, for the screen, window, editor and console tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/display_dump.h"
#include "host/headless/key_script.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tools/lib/assembler.h"

namespace qv::test {

// Keys from a script, one event per idle moment. With the script used up a
// key wait gets Ctrl+Break, so a test never waits for ever.
class ScriptHost : public HostIo {
 public:
  std::deque<KeyEvent> events;
  Kernel* kernel = nullptr;
  bool exhausted = false;
  std::string printed;
  int printerFailsAt = -1;  // index of the byte that times out, -1 never

  void idle(Machine& m, WaitKind) override {
    if (events.empty()) {
      exhausted = true;
      if (kernel) kernel->interp.breakRequest = 1;
      m.timerTick();
      return;
    }
    const KeyEvent e = events.front();
    events.pop_front();
    if (e.kind == KeyEvent::Kind::Tick) return m.timerTick();
    if (e.extended) m.keyboardCode(0xE0);
    m.keyboardCode(e.code, e.word);
  }
  uint8_t printer(unsigned, uint8_t byte) override {
    if (printerFailsAt >= 0 && static_cast<int>(printed.size()) >= printerFailsAt) return 0x01;
    printed.push_back(static_cast<char>(byte));
    return 0x90;
  }
};

class ScreenFixture : public ::testing::Test {
 protected:
  explicit ScreenFixture(bool mono = false)
      : machine(MachineOptions{.mono = mono}, &host), k(machine.memory()) {
    k.machine = &machine;
    host.kernel = &k;
    captureUserDisplay(k);
  }

  void keys(std::string_view script) {
    KeyScript s = parseKeyScript(script);
    ASSERT_TRUE(s.ok()) << s.error;
    host.events.insert(host.events.end(), s.events.begin(), s.events.end());
  }

  // Assembles and runs `source` as the prompt command "r" would.
  void run(std::string_view source) {
    AsmOutput out = assemble(source, "test");
    for (const auto& e : out.errors) ADD_FAILURE() << e.text();
    ASSERT_GE(out.program.size(), 6u);
    runBody(k, std::span<const uint8_t>(out.program).subspan(6), out.program[5]);
  }

  uint8_t charAt(int column, int row) const {
    return machine.memory().read8(machine.visibleCells() + (row * 80 + column) * 2);
  }
  uint8_t attrAt(int column, int row) const {
    return machine.memory().read8(machine.visibleCells() + (row * 80 + column) * 2 + 1);
  }
  // Row text as bytes (code page 437), trailing spaces removed.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(charAt(c, r)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string textOf(uint8_t number) {
    VariableValue v;
    EXPECT_TRUE(readValue(k, number, -1, v));
    return v.length ? textAt(k, v.address, v.length) : std::string();
  }

  ScriptHost host;
  Machine machine;
  Kernel k;
};

}  // namespace qv::test
