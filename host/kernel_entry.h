// The kernel's process entry: the resident kernel's start-up registers it
// (from the executable's main) and the hosts start it as a DOS process.
#pragma once

#include <memory>

#include "kernel/platform/machine.h"

namespace qv {

struct Kernel;

void registerKernelEntry(ProcessMain entry);
// Empty until registered: the hosts then run the foreground alone.
const ProcessMain& kernelEntry();

// The entry notes each kernel it starts (a second one that finds the first
// installed ends at once), so the hosts can ask about the kernels alive.
void noteKernel(const std::shared_ptr<Kernel>& kernel);
// True while a kernel alive runs a BASIC program: only then can a call of the
// pop-up interface be served by a program.
bool kernelProgramRunning();
// True while a kernel alive may take a key of text (a character, Enter, Tab,
// Backspace, Ctrl with a letter) for itself: a program runs, which may trap
// keys, or a program chose such a key as the hot key. Otherwise a burst of
// text can go to the foreground without passing the PC's keyboard.
bool kernelMayTakeText();

}  // namespace qv
