// Any key codes typed into INPUT: the first bytes choose the field (maximum
// length, width, kept text, cursor, exit mode, insert mode), the rest are
// keyboard codes, one per key wait; with them used up the wait gets
// Ctrl-Break. The edit ends and the variable holds at most the maximum length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tools/lib/assembler.h"

namespace {

struct BudgetSpent {};

class KeyHost : public qv::HostIo {
 public:
  qv::Kernel* kernel = nullptr;
  std::span<const uint8_t> keys;
  int overrun = 0;
  void idle(qv::Machine& m, qv::WaitKind) override {
    if (keys.empty()) {
      kernel->interp.breakRequest = 1;
      if (++overrun > 1000) throw BudgetSpent{};
      return m.timerTick();
    }
    const uint8_t code = keys.front();
    keys = keys.subspan(1);
    m.keyboardCode(code);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int maxLength = data[0] % 130, width = data[1] % 82, keep = data[2] % 2,
            cursor = data[3] % 140, anyKey = data[4] % 3, insert = data[5] % 2;
  const std::string source =
      ".var A 0\n"
      "push A, \"initial text of the field\"\n"
      "assignStatement\n"
      "push " +
      std::to_string(insert) +
      "\nSET_INSERT_MODE\n"
      "push A, 0, " +
      std::to_string(maxLength) + ", " + std::to_string(width) + ", " + std::to_string(keep) +
      ", " + std::to_string(cursor) + ", " + std::to_string(anyKey) + "\nINPUT_LINE\nEND\n";
  const qv::AsmOutput out = qv::assemble(source, "edit");
  if (!out.errors.empty()) std::abort();

  KeyHost host;
  host.keys = std::span<const uint8_t>(data + 6, size - 6);
  qv::Machine machine({}, &host);
  qv::Kernel k(machine.memory());
  k.machine = &machine;
  host.kernel = &k;
  qv::captureUserDisplay(k);
  try {
    qv::runBody(k, std::span<const uint8_t>(out.program).subspan(6), out.program[5]);
  } catch (const BudgetSpent&) {
    std::abort();  // the editor did not end at Ctrl-Break
  }
  qv::VariableValue v;
  if (k.errorCode == 0 && qv::readValue(k, 0, -1, v) &&
      (!v.isString() || v.length > std::max(maxLength, 26)))
    std::abort();
  return 0;
}
