// qvrt / qvrts: the kernel on the virtual PC, headless, as a console program or
// in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "host/beside_executable.h"
#include "host/console/console_host.h"
#include "host/headless/headless_host.h"
#include "host/headless/options.h"
#include "host/kernel_entry.h"
#include "host/program_path.h"
#include "host/terminal/terminal_host.h"
#include "kernel/resident/edition.h"
#include "kernel/resident/startup.h"
#include "tools/lib/program_main.h"

namespace {

bool smallEdition() {
  return qv::builtEdition() == qv::Edition::Small;
}
const char* programName() {
  return smallEdition() ? "qvrts" : "qvrt";
}

int run(int argc, char** argv) {
  const bool small = smallEdition();
  const std::string name = programName();
  std::vector<std::string> args(argv + 1, argv + argc);
  qv::CommandLineResult parsed = qv::parseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", name.c_str(), parsed.error.c_str(),
                 qv::usageText(name, small).c_str());
    return 2;
  }
  if (parsed.line.help) {
    std::fputs(qv::usageText(name, small).c_str(), stdout);
    return 0;
  }
  if (parsed.line.version) {
    qv::printVersion(name.c_str());
    return 0;
  }
  std::string error;
  if (!qv::resolveProgramPath(parsed.line, error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 2;
  }
  // The kernel process the hosts start: this executable's edition, the
  // configuration its block holds (patched in a linked copy) and, in a
  // console run, the console's screen and stream, and where this executable
  // lies, for a linked copy started from another directory (looked up when
  // the kernel first asks: most runs never do).
  const bool console = parsed.line.console;
  qv::registerKernelEntry([console](qv::Machine& m, std::string_view tail) {
    qv::KernelConfig config = qv::builtConfig();
    config.consoleRun = console;
    config.openBesideExecutable = [](std::string_view name) {
      return qv::openBesideExecutable(qv::executableDirectory(), name);
    };
    return qv::kernelMain(m, tail, qv::builtEdition(), config, qv::noteKernel);
  });
  int status = console                ? qv::runConsole(parsed.line, qv::kernelEntry(), name, error)
               : parsed.line.headless ? qv::runHeadless(parsed.line, qv::kernelEntry(), error)
                                      : qv::runTerminal(parsed.line, qv::kernelEntry(), error);
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain(programName(), [&] { return run(argc, argv); });
}
