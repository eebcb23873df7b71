// Residency and pop-up: the hooked interrupts, the decision whether a pop-up
// may happen now, the two coroutine switches between the foreground and the
// kernel, and the way out of memory.
#pragma once

#include <cstdint>

#include "kernel/platform/registers.h"
#include "kernel/resident/resident_state.h"

namespace qv {

struct Kernel;

// Hooks the vectors and goes resident; returns at the first pop-up (or at
// once into an immediate activation when autoRun is set).
void installKernel(Kernel& k);

PopUp canPopUp(Kernel& k);

// From an interrupt handler running in the foreground: switches to the
// kernel and returns when the kernel pops down again. The registers are the
// foreground's; a served synchronous API call gets its answer in them.
void activate(Kernel& k, Registers& r);

// From the kernel: back to the foreground; returns at the next pop-up.
void deactivate(Kernel& k);

[[noreturn]] void unloadKernel(Kernel& k, uint8_t code);

// The handlers the kernel installs (install time and while active).
void timerHandler(Kernel& k, Registers& r);
void keyboardHandler(Kernel& k, Registers& r);
void videoHandler(Kernel& k, Registers& r);
void diskHandler(Kernel& k, Registers& r);
void keyboardServicesHandler(Kernel& k, Registers& r);
void idleHandler(Kernel& k, Registers& r);

// The hot-key test of the keyboard handler for the port code and the key
// waiting in the BIOS buffer (0 for none).
bool isHotKey(const Kernel& k, uint8_t portCode, uint16_t waitingKey, uint8_t shiftFlags);

// The resident part's share of the run reset (kernel/kernel.h): no activation
// reason; and of the full reset: no trigger key.
void runResetResident(Kernel& k);
void fullResetResident(Kernel& k);

}  // namespace qv
