// Label: threads
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/display_dump.h"
#include "host/headless/command_interpreter.h"
#include "host/headless/headless_host.h"
#include "kernel/platform/dos.h"

namespace qv {
namespace {

// Each vector index is a screen row, because the dump puts one row on a line; an empty row comes
// back as an empty string.
std::vector<std::string> screenLines(const Machine& m) {
  std::vector<std::string> v;
  std::istringstream in(dumpScreenText(m));
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Runs the command interpreter on a machine with the key script, until the
// script is used up.
struct Session {
  explicit Session(const std::string& keys, ProcessMain kernel = {})
      : host(parseKeyScript(keys).events, stdout, nullptr),
        m({}, &host),
        kernel_(std::move(kernel)) {}
  int run() {
    return m.run([this] { CommandInterpreter(m, kernel_).run(); });
  }
  // The order of these members matters: m is built with the address of host, so host must be
  // constructed first and outlive it.
  HeadlessHost host;
  Machine m;
  ProcessMain kernel_;
};

TEST(CommandInterpreter, QvrtStartsAKernelProcessWithTheTail) {
  std::vector<std::string> tails;
  Session s("qvrt calc{Enter}QVRTS{Enter}", [&](Machine&, std::string_view tail) {
    // The tail keeps its leading space: "qvrt calc" gives " calc", while QVRTS alone gives an
    // empty tail.
    tails.emplace_back(tail);
    return 1;  // refuses: back at the prompt
  });
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(tails, (std::vector<std::string>{" calc", ""}));
  std::vector<std::string> screen = screenLines(s.m);
  EXPECT_EQ(screen[0], "C:\\>qvrt calc");
  EXPECT_EQ(screen[1], "C:\\>QVRTS");
  EXPECT_EQ(screen[2], "C:\\>");
}

TEST(CommandInterpreter, WaitsInsideDosAndCallsTheIdleInterrupt) {
  Session s("a");
  int idleCalls = 0;
  uint8_t inDosAtIdle = 0;
  s.m.setVector(0x28, s.m.addHandler([&](Machine& m, Registers&) {
    ++idleCalls;
    // Overwritten on every idle call, so the check after the run sees the value from the last one.
    inDosAtIdle = m.dos().inDos();
  }));
  // The keyboard-services hook sees every poll and read.
  std::vector<uint8_t> functions;
  // The previous handler is fetched before the vector is replaced and captured by value; the hook
  // passes each call on to it, so keys still reach the prompt.
  FarPtr bios = s.m.vector(0x16);
  s.m.setVector(0x16, s.m.addHandler([&, bios](Machine& m, Registers& r) {
    functions.push_back(r.ah());
    m.callHandler(bios, r);
  }));
  s.run();
  EXPECT_GE(idleCalls, 2);
  EXPECT_EQ(inDosAtIdle, 1);
  ASSERT_GE(functions.size(), 2u);
  EXPECT_NE(std::find(functions.begin(), functions.end(), 0x00), functions.end());
  EXPECT_EQ(functions.front(), 0x01) << "polls before reading";
}

TEST(CommandInterpreter, ApiCallPrintsTheAnswer) {
  Session s("APICALL hello{Enter}APIQUEUE x{Enter}");
  std::vector<std::string> seen;
  FarPtr bios = s.m.vector(0x10);
  s.m.setVector(0x10, s.m.addHandler([&, bios](Machine& m, Registers& r) {
    // Other display calls go on to the previous handler, which keeps the prompt's own output on
    // the screen.
    if (r.ax != 0xEF10) return m.callHandler(bios, r);
    std::string text(r.cx, '\0');
    m.memory().copyOut(Memory::linear(r.es, r.bx), text.data(), text.size());
    seen.push_back(std::to_string(r.dx) + ":" + text);
    // 0x5156 is 20822, the number seen for APICALL; APIQUEUE arrives as 20823 and takes the other
    // branch.
    if (r.dx == 0x5156) {
      m.memory().copyIn(Memory::linear(0x3000, 0), "result", 6);
      // AX is the printed status, CX the answer's length and ES:BX its address.
      r.ax = 0x4F4B;
      r.cx = 6;
      r.es = 0x3000;
      r.bx = 0;
    } else {
      r.ax = 0;
    }
  }));
  s.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"20822:hello", "20823:x"}));
  std::vector<std::string> screen = screenLines(s.m);
  EXPECT_EQ(screen[1], "AX=4F4B result");
  EXPECT_EQ(screen[3], "AX=0000");
}

TEST(CommandInterpreter, EditingKeys) {
  Session s("abc{Bksp}{Bksp}x{Esc}yz{Enter}");
  s.run();
  std::vector<std::string> screen = screenLines(s.m);
  // Two backspaces leave "a", x makes "ax", then Esc prints a backslash and drops the line. Typing
  // goes on in the next row without a new prompt.
  EXPECT_EQ(screen[0], "C:\\>ax\\");
  EXPECT_EQ(screen[1], "yz");
  EXPECT_EQ(screen[2], "C:\\>");
}

}  // namespace
}  // namespace qv
