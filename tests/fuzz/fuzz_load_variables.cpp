// Any bytes as a variable image read back by loadVariables: the image is
// taken or refused with an error, and the variable area is sound after it.
// With QV_SEED_IMAGE=path in the environment the target writes a saved image
// (strings, numbers, an array) there for the seed corpus and exits.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "host/drives/host_drives.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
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

// A string, a real, an integer and an array of mixed elements, saved.
constexpr const char* kSave = R"(
.var S 0
.var R 1
.var I 2
.var A 3
.var H 4
    push S, "a string"
    assignStatement
    push R, 2.5
    assignStatement
    push I, -1234
    assignStatement
    push A, 4
    DIM
    push 2
    pushElement A
    push "element two"
    assignStatement
    push 4
    pushElement A
    push 1e300
    assignStatement
    push H, "VARS.IMG", 1
    openFile
    assignStatement
    push H, 0
    saveVariables
    END
)";

// Runs `source` with drive C: over `dir`.
void runIn(const std::string& dir, const std::vector<uint8_t>& program) {
  qv::fuzz::BudgetHost host(1000);
  qv::Machine machine({}, &host);
  qv::HostDrives drives;
  if (!drives.map('C', dir)) std::abort();
  machine.dos().setFileSystem(&drives);
  qv::Kernel k(machine.memory());
  k.machine = &machine;
  host.kernel = &k;
  if (machine.run(
          [&] { qv::runBody(k, std::span<const uint8_t>(program).subspan(6), program[5]); }) != 0)
    std::abort();
  const std::string problem = qv::checkVariableArea(k);
  if (!problem.empty()) std::abort();
}

std::vector<uint8_t> assembled(const char* source) {
  qv::AsmOutput out = qv::assemble(source, "fuzz");
  if (!out.errors.empty()) std::abort();
  return out.program;
}

struct Setup {
  std::string dir;
  std::vector<uint8_t> program;
  Setup() {
    char pattern[] = "/tmp/qv-fuzz-vars-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    dir = pattern;
    program = assembled(kLoad);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seed = std::getenv("QV_SEED_IMAGE");
  if (!seed) return 0;
  Setup setup;
  runIn(setup.dir, assembled(kSave));
  std::filesystem::copy_file(setup.dir + "/VARS.IMG", seed,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(setup.dir);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Setup setup;
  {
    std::ofstream image(setup.dir + "/VARS.IMG", std::ios::binary);
    image.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  runIn(setup.dir, setup.program);
  return 0;
}
