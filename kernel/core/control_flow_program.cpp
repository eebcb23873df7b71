// The statements that stop, restart or replace the program: END, RUN, LOAD, NEW,
// CHAIN and the keeping CHAIN.
#include "kernel/core/control_flow.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

void endProgram(Kernel& k) {
  k.interp.running = false;
  k.interp.hotKeyLock = 0;
  if (!k.program.keepMode) closeAllFiles(k);
  if (k.trap.inHandler) fail(k, err::kNoResume);
}

bool runProgram(Kernel& k) {
  if (!k.program.keepMode) closeAllFiles(k);
  runReset(k);
  k.interp.locationNumber = 0;
  if (!k.program.keepMode) clearVariables(k, false);
  if (k.errorCode != 0) return false;
  if (k.program.endOffset != 0) {
    k.interp.pc = 0;
    k.interp.restartAddress = 0;
    k.interp.running = true;
  }
  return true;
}

bool loadNamedProgram(Kernel& k) {
  std::string name;
  if (!completeFileName(k, name)) return false;
  if (!k.program.keepMode) closeAllFiles(k);
  fullReset(k);
  return loadProgram(k, name, false);
}

// 0x00: ends the program.
void opEnd(Kernel& k) {
  endProgram(k);
}

// 0x8E: restarts the loaded program.
void opRun(Kernel& k) {
  runProgram(k);
}

// 0x94: file name -> loads that program; the program stops.
void opLoad(Kernel& k) {
  loadNamedProgram(k);
}

// 0x95: discards the program and the variables; the program stops.
void opNew(Kernel& k) {
  if (!k.program.keepMode) closeAllFiles(k);
  fullReset(k);
}

// 0xB8: file name -> loads that program and runs it.
void opChain(Kernel& k) {
  if (loadNamedProgram(k)) runProgram(k);
}

// 0xE2: file name -> CHAIN keeping variables below the common count and open files.
void opChainKeeping(Kernel& k) {
  k.program.keepMode = true;
  opChain(k);
  k.program.keepMode = false;
}

}  // namespace qv
