/*
 * Returns the kernel to a known state at two levels: the full reset empties the program area,
 * performs the run reset, then adds its own steps and clears variables.
 */
#include "kernel/kernel.h"

#include "kernel/core/control_flow.h"
#include "kernel/core/errors.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/dos/dos_services.h"
#include "kernel/expr/random.h"
#include "kernel/resident/residency.h"
#include "kernel/screen/screen_reset.h"

namespace qv {

void runReset(Kernel& k) {
  resetErrorTrap(k);
  k.stack.clear();
  resetControl(k);
  resetDosServices(k);
  runResetInterpreter(k);
  runResetResident(k);
  runResetScreen(k);
  seedRandomForRun(k);
}

void fullReset(Kernel& k) {
  k.program.endOffset = 0;
  runReset(k);
  fullResetInterpreter(k);
  fullResetScreen(k);
  fullResetResident(k);
  // With commonCount 3, variables 0 to 2 survive and the rest below kFirstTemporary are deleted.
  if (!k.program.keepMode) {
    wipeVariables(k);
  } else {
    // A chained program keeps the common variables and nothing else.
    for (int n = k.program.commonCount; n < kFirstTemporary; ++n)
      deleteVariable(k, static_cast<uint8_t>(n));
  }
}

}  // namespace qv
