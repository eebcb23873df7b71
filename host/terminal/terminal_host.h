// The terminal host: the virtual PC in the user's terminal, in real time. The
// foreground is a real program (the user's shell) in a pseudo-terminal; its
// screen, kept by a terminal emulator, is the PC's display while the kernel is
// popped down, and the keys the kernel lets through are typed into it.
#pragma once

#include <string>

#include "host/headless/options.h"
#include "kernel/platform/machine.h"

namespace qv {

// A whole terminal run for the command line; returns the exit status, or 2
// with `error` set when the run could not be set up.
int runTerminal(const CommandLine& cl, const ProcessMain& kernel, std::string& error);

}  // namespace qv
