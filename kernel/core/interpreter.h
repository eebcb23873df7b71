// The interpreter: its state, the run entry with the fetch/dispatch loop and the
// statement-boundary work, and its parts of the two levels of reset.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "kernel/core/decode_cache.h"

namespace qv {

struct Kernel;

struct InterpreterState {
  uint16_t pc = 0;              // next byte to fetch in the program area
  bool running = false;         // set by RUN; the loop runs while it is set
  uint16_t restartAddress = 0;  // first byte of the statement now executing
  int16_t currentLine = 0;
  int16_t locationNumber = 0;
  bool temporariesInUse = false;  // set whenever a temporary variable is allocated
  // Runs every opcode through its handler, one table call each: the reference
  // the fast engine is compared with.
  bool plainDispatch = false;
  // The fast engine's statements decoded from the program bytes.
  DecodeCache decodeCache;

  // Requests set at interrupt time and honoured at statement boundaries.
  volatile uint8_t breakRequest = 0;
  volatile uint8_t popDownRequest = 0;
  uint8_t breakEnabled = 1;
  uint8_t hotKeyLock = 0;
  uint8_t printerOutput = 0;  // PRINT also goes to the printer
  uint8_t rawOutput = 0;      // control codes printed as characters

  // Called at a statement boundary with a pop-down request pending: returns to
  // the foreground and comes back at the next activation. Without it the
  // request is simply cleared.
  std::function<void(Kernel&)> popDown;
};

// The run entry: full reset (keeping the loaded program), the prompt command in
// commandBuffer or the first-activation load of a linked kernel, then the loop.
// Returns when the program stops; k.errorCode tells whether by an error.
void runEntry(Kernel& k);

// Runs the loop from the program counter while the running flag is set.
void interpreterLoop(Kernel& k);

// Puts `body` into the program area as a loaded program (common count
// `commonCount`) and runs it as the prompt command "r" does. For tests and tools.
void runBody(Kernel& k, std::span<const uint8_t> body, uint8_t commonCount = 0);

// The Ctrl-Break and pop-down requests as a statement boundary honours them,
// until neither is pending; also for waits inside a statement (a tone).
void honourRequests(Kernel& k);

// The pieces of the loop both engines share: the work after every statement
// opcode (false on an error, left in k.errorCode), and the error path that
// drops a half-built FOR frame and the operands and offers the error to the
// program's handler (false when the program stops).
bool statementBoundary(Kernel& k);
bool takeErrorPath(Kernel& k);
// The fast engine; false, having run nothing, when the program or data segment
// would wrap at 1 MB (the plain loop runs it then).
bool threadedLoop(Kernel& k);

// The interpreter's part of the run reset (kernel/kernel.h): Ctrl-Break
// enabled, the hot key unlocked.
void runResetInterpreter(Kernel& k);
// Its part of the full reset: stopped, no line or location, no printer echo.
void fullResetInterpreter(Kernel& k);

// The in-line operand fetches (fetchByte, fetchWord, fetchReal) are in
// kernel.h, inline for the dispatch loop and the handlers.

}  // namespace qv
