// Scenarios of the resident kernel on the headless machine: the foreground's
// command interpreter, a key script, programs in a drive of their own, and
// what the run printed and showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/display_dump.h"
#include "host/drives/host_drives.h"
#include "host/headless/command_interpreter.h"
#include "host/headless/headless_host.h"
#include "host/headless/key_script.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/bios.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/startup.h"
#include "tests/unit/temporary_drive.h"
#include "tools/lib/assembler.h"

namespace qv::resident_test {

struct Scenario {
  std::string tail;                             // the first kernel's command tail
  std::string keys;                             // headless key script
  std::map<std::string, std::string> programs;  // NAME (without .$QV) -> text form
  bool ems = true;
  uint16_t emsPages = 256;
  bool mono = false;
  Edition edition = Edition::Full;
  std::string screen;        // 4000 bytes of foreground cells, or empty
  bool recordFrames = true;  // off for long runs: a frame per idle moment adds up
  // A foreground of the test's own instead of the command interpreter.
  std::function<void(Machine&)> foreground;
  std::function<void()> onIdle;  // called at every idle moment, before its event
};

struct Outcome {
  int status = 0;
  std::string out;    // DOS standard output
  std::string dump;   // the display as text at the end
  std::string cells;  // the display's cells at the end
  // The display's cells at every idle moment, before its event is delivered.
  std::vector<std::string> frames;
  std::shared_ptr<Kernel> kernel;  // the first kernel started
  // The machine stays, so the kernel's memory can still be read.
  std::unique_ptr<HeadlessHost> host;
  std::unique_ptr<HostDrives> drives;
  std::unique_ptr<Machine> machine;
};

// Records the display at every idle moment.
class RecordingHost : public HeadlessHost {
 public:
  RecordingHost(std::vector<KeyEvent> events, std::FILE* out, std::vector<std::string>* frames,
                std::function<void()> onIdle = {})
      : HeadlessHost(std::move(events), out, nullptr),
        frames_(frames),
        onIdle_(std::move(onIdle)) {}
  void idle(Machine& m, WaitKind kind) override {
    if (frames_) frames_->push_back(dumpScreenCells(m));
    if (onIdle_) onIdle_();
    HeadlessHost::idle(m, kind);
  }

 private:
  std::vector<std::string>* frames_;  // null: not recorded
  std::function<void()> onIdle_;
};

inline std::string readAll(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  return s;
}

inline Outcome runScenario(const Scenario& s) {
  Outcome o;
  const test::TemporaryDrive temporary{"qv_resident"};
  const std::string& dir = temporary.path();
  for (const auto& [name, source] : s.programs) {
    AsmOutput a = assemble(source, name);
    EXPECT_TRUE(a.ok()) << (a.errors.empty() ? "" : a.errors[0].text());
    std::FILE* f = std::fopen((dir + "/" + name + ".$QV").c_str(), "wb");
    std::fwrite(a.program.data(), 1, a.program.size(), f);
    std::fclose(f);
  }
  KeyScript keys = parseKeyScript(s.keys);
  EXPECT_TRUE(keys.ok()) << keys.error;
  std::FILE* out = std::tmpfile();
  o.host = std::make_unique<RecordingHost>(std::move(keys.events), out,
                                           s.recordFrames ? &o.frames : nullptr, s.onIdle);
  o.drives = std::make_unique<HostDrives>();
  o.drives->map('C', dir);
  MachineOptions options;
  options.ems = s.ems;
  options.emsPages = s.emsPages;
  options.mono = s.mono;
  o.machine = std::make_unique<Machine>(options, o.host.get());
  Machine& m = *o.machine;
  m.dos().setFileSystem(o.drives.get());
  if (!s.screen.empty()) m.memory().copyIn(m.visibleCells(), s.screen.data(), s.screen.size());
  const Edition edition = s.edition;
  bool first = true;
  ProcessMain entry = [&o, &first, edition](Machine& m, std::string_view tail) {
    auto keep = [&o, &first](const std::shared_ptr<Kernel>& k) {
      if (first) o.kernel = k;
      first = false;
    };
    return kernelMain(m, tail, edition, KernelConfig{}, keep);
  };
  o.status = m.run([&m, &entry, &s] {
    m.exec(entry, s.tail, true);
    if (s.foreground) return s.foreground(m);
    CommandInterpreter(m, entry).run();
  });
  o.host->flush();
  o.dump = dumpScreenText(m);
  o.cells = dumpScreenCells(m);
  o.out = readAll(out);
  std::fclose(out);
  return o;
}

// The soak tests' program: counts the pop-ups by their reason (0 hot key,
// 3 API call), the trapped key "x" and the timer events (every fourth tick);
// an API call is answered with its argument.
inline constexpr const char* kSoakProgram = R"(
.var HOT 0
.var KEYS 1
.var TIMER 2
.var CALLS 3
.var ARG 4
    push HOT, 0
    assignStatement
    push KEYS, 0
    assignStatement
    push TIMER, 0
    assignStatement
    push CALLS, 0
    assignStatement
    push 4
    ON_TIMER onTimer
    push "x"
    ON_KEY onKey
    KEY_TRAPPING_ON
again:
    POPDOWN
    activationReason
    push 3
    isEqual
    JUMP_IF_FALSE notCall
    push CALLS, 1
    ADD_ASSIGN
    pushVariable ARG
    getApiArgument
    push ARG
    setApiResult
    GOTO again
notCall:
    activationReason
    push 0
    isEqual
    JUMP_IF_FALSE again
    push HOT, 1
    ADD_ASSIGN
    GOTO again
onTimer:
    push TIMER, 1
    ADD_ASSIGN
    RETURN
onKey:
    push KEYS, 1
    ADD_ASSIGN
    RETURN
)";

// A run of one program from the command tail with a key script.
inline Scenario programScenario(const std::string& source, const std::string& keys = "") {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = source;
  s.keys = keys;
  return s;
}

// The default window's top-left corner is on the display.
inline bool showsKernelWindow(const std::string& cells) {
  return static_cast<uint8_t>(cells[0]) == 0xC9;
}

// The text of row `row` of a cell dump.
inline std::string rowText(const std::string& cells, int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s.push_back(cells[(row * 80 + c) * 2]);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// The text inside the default window's border on screen row `row`.
inline std::string windowRow(const std::string& cells, int row) {
  std::string s = rowText(cells, row);
  s = s.size() > 1 ? s.substr(1, 78) : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A numeric variable's value as text ("" when it is not a number).
inline std::string variableText(Kernel& k, uint8_t n) {
  VariableValue v;
  if (!readVariable(k, n, v)) return "?";
  if (v.isInteger())
    return std::to_string(static_cast<int16_t>(k.mem.read16(k.dataSegment, v.address)));
  if (v.isReal()) {
    double d;
    std::memcpy(&d, dataAt(k, v.address), sizeof d);
    char text[32];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
  }
  return textAt(k, v.address, v.length);
}

}  // namespace qv::resident_test
