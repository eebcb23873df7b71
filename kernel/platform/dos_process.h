// A DOS process of the virtual PC, as DOS keeps it.
#pragma once

#include <cstdint>

#include "kernel/platform/contexts.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"

namespace qv {

struct Dos::Process {
  uint16_t psp = 0;
  uint16_t parentPsp = 0;
  FarPtr parentDta{};
  ContextId context = kHostContext;        // where its entry runs
  ContextId parentContext = kHostContext;  // the starter, waiting in EXEC
  bool primary = false;                    // its end ends the run
  bool waitingParent = false;              // EXEC has not returned yet
  bool resident = false;
  bool ended = false;
  ExecResult result;
};

}  // namespace qv
