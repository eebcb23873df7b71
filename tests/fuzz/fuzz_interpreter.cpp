// Any bytes as a program file's body (after a valid header; the first byte
// is the common count), loaded and run by the prompt command "r FUZZ" of a
// kernel on the virtual PC with drive C: over a scratch directory, under a
// step budget: the run ends, with or without an error.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/drives/host_drives.h"
#include "kernel/core/interpreter.h"
#include "kernel/kernel.h"
#include "kernel/platform/dos.h"
#include "kernel/screen/windows.h"
#include "tests/fuzz/budget_host.h"

namespace {

const std::string& scratch() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qv-fuzz-run-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

void emptyScratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qv::kMaxBodySize) return 0;
  qv::fuzz::BudgetHost host(2000);
  qv::Machine machine({}, &host);
  qv::HostDrives drives;
  if (!drives.map('C', scratch())) std::abort();
  machine.dos().setFileSystem(&drives);
  qv::Kernel k(machine.memory());
  k.machine = &machine;
  host.kernel = &k;
  qv::captureUserDisplay(k);
  {
    std::ofstream file(scratch() + "/FUZZ.$QV", std::ios::binary);
    file << qv::kProgramMagic << static_cast<char>(qv::kProgramVersion);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  k.config.setCommand("r FUZZ");
  host.start(machine);
  // Inside a run, as the hosts start the kernel: a program that ends the
  // process (or a wait the budget breaks off) halts the machine.
  machine.run([&] { qv::runEntry(k); });
  emptyScratch();
  return 0;
}
