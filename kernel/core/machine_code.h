// 8086 machine code on the virtual PC's own memory, in an emulator: a far call
// into code the program supplied, and guest code reached through an interrupt
// vector. Software interrupts the code executes go to the machine's handlers
// (BIOS, DOS, the kernel's hooks) or, where a vector holds guest code, into
// that code; IN and OUT reach the machine's ports.
#pragma once

#include <cstdint>

#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

class Machine;

// Instructions guest code may run before it is stopped as runaway: a run and
// the runs nested in it (through the services it calls) together.
inline constexpr uint64_t kCodeInstructionBudget = 50'000'000;
// Runs of guest code alive at once on one context's stack: a run nested
// deeper stops them all as faulting code.
inline constexpr int kMaxCodeNesting = 4;

enum class CodeOutcome : uint8_t {
  Returned,  // the code came back with the stack as it found it
  Fault,     // an exception the code did not handle, or a corrupted return
  Runaway,   // the instruction budget ran out
};

// Calls the code at `entry` as a far procedure with the registers given (CS:IP
// and SS:SP are set here: the stack is `stack`, the return lands on a HLT
// placed just above it). On return the general, index and segment registers
// and the flags are the code's.
CodeOutcome callFarCode(Machine& m, FarPtr entry, FarPtr stack, Registers& r, uint64_t budget);

// The machine's code runner: guest code reached through an interrupt vector
// runs until its IRET (on the stack of the caller's registers, SS:SP); false
// when it faulted or ran away, or was not run.
bool runInterruptCode(Machine& m, FarPtr at, Registers& r);

}  // namespace qv
