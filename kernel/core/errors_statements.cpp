// ON ERROR GOTO, ON ERROR OFF, RESUME and RESUME to.
#include "kernel/core/dispatch.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// Leaves the error handler: back to ERL and the FOR depth of the failing statement.
bool leaveHandler(Kernel& k) {
  if (!k.trap.inHandler) return fail(k, err::kResumeWithoutError);
  k.trap.inHandler = false;
  k.interp.currentLine = k.trap.erl;
  k.control.forDepth = k.trap.resumeForDepth;
  k.control.committedForDepth = k.trap.resumeForDepth;
  return true;
}

}  // namespace

// 0xC9 handler
void opOnErrorGoto(Kernel& k) {
  k.trap.handler = fetchWord(k);
  k.trap.hasHandler = true;
}

// 0xCA
void opOnErrorOff(Kernel& k) {
  k.trap.hasHandler = false;
}

// 0xB6: runs the failing statement again.
void opResume(Kernel& k) {
  if (leaveHandler(k)) k.interp.pc = k.trap.resumeAddress;
}

// 0xD4 target: leaves the handler to the target.
void opResumeTo(Kernel& k) {
  const uint16_t target = fetchWord(k);
  if (leaveHandler(k)) k.interp.pc = target;
}

// 0x4F: -> ERR
void opErrorNumber(Kernel& k) {
  pushInteger(k, static_cast<int16_t>(k.trap.err));
}

// 0x4E: -> ERL
void opErrorLine(Kernel& k) {
  pushInteger(k, k.trap.erl);
}

}  // namespace qv
