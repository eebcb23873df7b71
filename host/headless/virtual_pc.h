// The scripted hosts' virtual PC: the headless host's and the console's. The
// machine with the run's drives, guest code behind a vector run by the
// emulator, the kernel started as the primary process with the command
// tail, and the small command interpreter as the foreground.
#pragma once

#include <functional>
#include <string>

#include "kernel/platform/dos_fs.h"
#include "kernel/platform/machine.h"

namespace qv {

// Runs the machine until the run ends; returns its exit status. `prepare`
// sees the machine before anything runs. A fault of the machine itself
// comes out as an exception.
int runVirtualPc(Machine& m, DosFileSystem& drives, const ProcessMain& kernel,
                 const std::string& tail, const std::function<void(Machine&)>& prepare = {});

}  // namespace qv
