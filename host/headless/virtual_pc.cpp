// The scripted hosts' virtual PC: drives, emulator, kernel and foreground.
#include "host/headless/virtual_pc.h"

#include "host/headless/command_interpreter.h"
#include "kernel/core/machine_code.h"
#include "kernel/platform/dos.h"

namespace qv {

int runVirtualPc(Machine& m, DosFileSystem& drives, const ProcessMain& kernel,
                 const std::string& tail, const std::function<void(Machine&)>& prepare) {
  m.dos().setFileSystem(&drives);
  m.setCodeRunner(runInterruptCode);  // guest code behind a vector runs in the emulator
  if (prepare) prepare(m);
  return m.run([&m, &kernel, tail] {
    if (kernel) m.exec(kernel, tail, true);
    CommandInterpreter(m, kernel).run();
  });
}

}  // namespace qv
