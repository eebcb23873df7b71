// Any bytes as a variable image read back by loadVariables: the image is
// taken or refused with an error, and the variable area is sound after it.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "host/drives/host_drives.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/kernel.h"
#include "kernel/core/variables.h"
#include "kernel/platform/dos.h"
#include "tests/fuzz/budget_host.h"
#include "tools/lib/assembler.h"

namespace {

// Two variables set, then the image loaded over them, then one more set.
constexpr const char* kLoad = R"(
.var H 10
.var KEEP 14
    push KEEP, "before"
    assignStatement
    push H, "VARS.IMG", 0
    openFile
    assignStatement
    push H, 0
    add
    push H, 0
    loadVariables
    CLOSE
    push KEEP, "after"
    assignStatement
    END
)";

struct Setup {
  std::string dir;
  std::vector<uint8_t> program;
  Setup() {
    char pattern[] = "/tmp/qv-fuzz-vars-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    dir = pattern;
    qv::AsmOutput out = qv::assemble(kLoad, "load");
    if (!out.errors.empty()) std::abort();
    program = out.program;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Setup setup;
  {
    std::ofstream image(setup.dir + "/VARS.IMG", std::ios::binary);
    image.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  qv::fuzz::BudgetHost host(1000);
  qv::Machine machine({}, &host);
  qv::HostDrives drives;
  if (!drives.map('C', setup.dir)) std::abort();
  machine.dos().setFileSystem(&drives);
  qv::Kernel k(machine.memory());
  k.machine = &machine;
  host.kernel = &k;
  qv::runBody(k, std::span<const uint8_t>(setup.program).subspan(6), setup.program[5]);
  const std::string problem = qv::checkVariableArea(k);
  if (!problem.empty()) std::abort();
  return 0;
}
