/*
 * Runs a program: runEntry resets the kernel and carries out the prompt command, then
 * interpreterLoop hands over to the fast engine or calls the opcode handlers itself. A statement
 * opcode is followed by statementBoundary, and an error from either goes through takeErrorPath,
 * which continues in the program's handler or ends the loop.
 */
#include "kernel/core/interpreter.h"

#include <cfenv>
#include <cstring>

#include "kernel/core/dispatch.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {

// Error path: drop a half-built FOR frame and the operands, then offer the
// error to the program's handler. False when the program stops.
bool takeErrorPath(Kernel& k) {
  k.control.forDepth = k.control.committedForDepth;
  k.stack.clear();
  return trapError(k);
}

// Ctrl-Break and pop-down requests, until neither is pending.
void honourRequests(Kernel& k) {
  // Each request is cleared before it is served, so one arriving meanwhile is kept and found by
  // the next pass.
  for (;;) {
    if (k.interp.breakRequest) {
      k.interp.breakRequest = 0;
      k.trap.inHandler = false;
      endProgram(k);
    } else if (k.interp.popDownRequest) {
      k.interp.popDownRequest = 0;
      if (k.interp.popDown) k.interp.popDown(k);
    } else {
      return;
    }
  }
}

bool statementBoundary(Kernel& k) {
  // The program counter already stands at the next statement, or at a jump's target; RESUME
  // returns here if that statement fails.
  k.interp.restartAddress = k.interp.pc;
  if (k.interp.temporariesInUse) freeTemporaries(k);
  if (k.machine) k.machine->safePoint();
  if (k.interp.breakRequest | k.interp.popDownRequest) honourRequests(k);
  // A stop is no error: true sends the loop back to its running test, which ends it without the
  // error path.
  if (!k.interp.running) return true;
  if (k.control.pendingKey | k.control.pendingTimer) return dispatchEvent(k);
  return true;
}

namespace {

void stop(Kernel& k) {
  k.interp.running = false;
  k.interp.printerOutput = 0;
  k.interp.rawOutput = 0;
}

}  // namespace

void interpreterLoop(Kernel& k) {
  if (!k.interp.plainDispatch && threadedLoop(k)) {
    stop(k);
    return;
  }
  const auto& table = dispatchTable(k.edition);
  while (k.interp.running) {
    const uint8_t opcode = fetchByte(k);
    if (opcode < kOpcodeCount) {
      table[opcode](k);
    } else {
      k.errorCode = err::kInternalMemoryCorrupt;
    }
    if (k.errorCode == 0) {
      // An opcode inside a statement skips the boundary, so restartAddress keeps the statement's
      // first byte.
      if (!isStatement(opcode) || statementBoundary(k)) continue;
    }
    if (!takeErrorPath(k)) break;
  }
  stop(k);
}

void runEntry(Kernel& k) {
  k.errorCode = 0;
  k.stack.clear();
  k.control.committedForDepth = 0;
  // Real arithmetic checks its own results; start from clean status flags.
  std::feclearexcept(FE_ALL_EXCEPT);
  // Carried across the full reset, so the program loaded before the run keeps its size.
  const uint16_t endOffset = k.program.endOffset;
  fullReset(k);
  k.program.endOffset = endOffset;
  if (executePromptCommand(k) && k.errorCode == 0) interpreterLoop(k);
  stop(k);
}

void runBody(Kernel& k, std::span<const uint8_t> body, uint8_t commonCount) {
  // The body must be shorter than 65536 bytes, as its size becomes a 16-bit end offset.
  k.mem.copyIn(Memory::linear(k.programSegment, 0), body.data(), body.size());
  k.program.endOffset = static_cast<uint16_t>(body.size());
  k.program.commonCount = commonCount;
  k.config.setCommand("r");
  runEntry(k);
}

void runResetInterpreter(Kernel& k) {
  k.interp.breakEnabled = 1;
  k.interp.hotKeyLock = 0;
}

void fullResetInterpreter(Kernel& k) {
  k.interp.running = false;
  k.interp.currentLine = 0;
  k.interp.locationNumber = 0;
  k.interp.printerOutput = 0;
}

}  // namespace qv
