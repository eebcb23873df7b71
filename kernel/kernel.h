// The composition root of the kernel: one object holding the state of every
// subsystem, passed to every operation, and the two levels of reset, each
// calling the subsystems' own parts. A test can make as many kernels as it
// likes. Every file of the kernel may include this header; it gathers the
// state headers of all folders (kernel/layers.txt has the directions).
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/core/config.h"
#include "kernel/core/control_flow.h"
#include "kernel/core/dos_call.h"
#include "kernel/core/errors.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/number_text.h"
#include "kernel/core/program_file.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables_state.h"
#include "kernel/dos/dos_services_state.h"
#include "kernel/expr/expr_state.h"
#include "kernel/platform/memory.h"
#include "kernel/resident/resident_state.h"
#include "kernel/screen/screen_state.h"

namespace qv {

class Machine;

enum class Edition : uint8_t { Full, Small };

// Where a kernel over a plain Memory keeps its data and its program; start-up
// assigns the real places.
inline constexpr uint16_t kDefaultDataSegment = 0x1000;
inline constexpr uint16_t kDefaultProgramSegment = 0x2000;

struct Kernel {
  explicit Kernel(Memory& memory, Edition e = Edition::Full) : mem(memory), edition(e) {}
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  Memory& mem;
  const Edition edition;
  uint16_t dataSegment = kDefaultDataSegment;        // kernel data: slot table, variable area
  uint16_t programSegment = kDefaultProgramSegment;  // the program area, body at offset 0

  // The virtual PC the kernel runs on: BIOS, DOS and hardware are reached through
  // its interrupts. Null for a kernel over a plain Memory (unit tests).
  Machine* machine = nullptr;

  uint16_t errorCode = 0;  // the run-time error of the last opcode, 0 for none

  KernelConfig config;
  InterpreterState interp;
  ValueStack stack;
  Operand opA;
  Operand opB;
  ControlState control;
  ErrorTrapState trap;
  ProgramState program;
  DosState dos;
  NumberTextState numbers;
  ExprState expr;
  VariableState vars;
  ScreenState screen;
  ResidentState resident;
  ServicesState services;
};

// In-line operands at the program counter; each advances it.
inline uint8_t fetchByte(Kernel& k) {
  return k.mem.read8(k.programSegment, k.interp.pc++);
}
inline uint16_t fetchWord(Kernel& k) {
  const uint16_t value = k.mem.read16(k.programSegment, k.interp.pc);
  k.interp.pc += 2;
  return value;
}
inline double fetchReal(Kernel& k) {
  double value = 0.0;
  const uint32_t at = Memory::linear(k.programSegment, k.interp.pc);
  if (k.interp.pc <= 0xFFF8 && at <= Memory::kSize - 8) {  // no wrap in the segment or at 1 MB
    std::memcpy(&value, k.mem.data() + at, sizeof value);
    k.interp.pc += 8;
    return value;
  }
  uint8_t bytes[8];
  for (auto& b : bytes) b = fetchByte(k);
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The run reset (RUN): no error trap, operands or open control frames, the
// DOS services' search and error word cleared, Ctrl-Break enabled, the
// printer column, insert mode and cursor shape back, the random generator
// reseeded.
void runReset(Kernel& k);
// The full reset (the run entry, LOAD, NEW, CHAIN, start-up): the program
// area emptied, the run reset, then the interpreter stopped, the trigger and
// exit keys cleared and the variables wiped (a keeping chain keeps its common
// variables).
void fullReset(Kernel& k);

}  // namespace qv
