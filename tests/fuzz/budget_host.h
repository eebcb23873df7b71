// A host for fuzzing programs: every statement boundary and every idle moment
// spends one step of a budget. Spent, the run is broken off with Ctrl-Break;
// a wait that ignores the break ends the run (Machine::halt with kOverrun). Key waits get
// keys from a fixed cycle, so INPUT and INKEY waits end.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv::fuzz {

inline constexpr int kOverrun = 99;  // the exit status of a run ended by the host

class BudgetHost : public HostIo {
 public:
  explicit BudgetHost(uint32_t steps) : steps_(steps) {}
  Kernel* kernel = nullptr;
  std::string printed;

  // Arms the safe point for the next statement boundary.
  void start(Machine& m) { m.notifyEvents(); }

  void safePoint(Machine& m) override {
    spend(m);
    m.notifyEvents();
  }
  void idle(Machine& m, WaitKind kind) override {
    spend(m);
    if (kind == WaitKind::Key && !breaking_) {
      static constexpr uint8_t kKeys[] = {0x1E, 0x9E, 0x1C, 0x9C, 0x01, 0x81};  // a, Enter, Esc
      m.keyboardCode(kKeys[key_++ % sizeof kKeys]);
    } else {
      m.timerTick();
    }
  }
  uint8_t printer(unsigned, uint8_t byte) override {
    if (printed.size() < 4096) printed.push_back(static_cast<char>(byte));
    return 0x90;
  }

 private:
  void spend(Machine& m) {
    if (steps_ > 0) {
      --steps_;
      return;
    }
    if (kernel) kernel->interp.breakRequest = 1;
    breaking_ = true;
    if (++overrun_ > 1000) m.halt(kOverrun);
  }
  uint32_t steps_;
  uint32_t overrun_ = 0;
  unsigned key_ = 0;
  bool breaking_ = false;
};

}  // namespace qv::fuzz
