#include "kernel/resident/popup_api.h"

#include <string>

#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/residency.h"

namespace qv {

void popUpApi(Kernel& k, Registers& r) {
  ResidentState& rs = k.resident;
  if (rs.active || rs.keyboardBusy || rs.idleBusy) {
    r.ax = 0;
    return;
  }
  rs.keyFeedCount = 0;
  rs.resumeAfterFeed = 0;
  rs.apiArgumentLength = r.cx;
  rs.apiArgument = {r.es, r.bx};
  const PopUp p = canPopUp(k);
  rs.popUpPending = 0;  // API calls are never deferred to the idle call
  if (p == PopUp::Now) {
    rs.apiRequest = 1;
    rs.active = 1;
    activate(k, r);  // the pop-down answers with the result
    return;
  }
  if (r.dx == kApiQueue) rs.apiRequest = 2;
  r.ax = 0;
}

// 0xA4: reference -> the destination holds the caller's bytes as a string.
void opGetApiArgument(Kernel& k) {
  if (!popValue(k, false)) return;
  if (k.opB.variable > 0xFF) {
    fail(k, err::kInvalidOperation);
    return;
  }
  const auto number = static_cast<uint8_t>(k.opB.variable);
  const int16_t index = k.opB.index;
  const ResidentState& rs = k.resident;
  std::string bytes(rs.apiArgumentLength, '\0');
  k.mem.copyOut(Memory::linear(rs.apiArgument), bytes.data(), bytes.size());
  storeText(k, number, index, bytes);
}

// 0xB9: program variable -> its data is the result handed to a synchronous caller.
void opSetApiResult(Kernel& k) {
  freeTemporaries(k);
  compactHeap(k);
  if (!popValue(k, false)) return;
  ResidentState& rs = k.resident;
  const Operand& b = k.opB;
  if (b.kind == kKindString) {
    rs.apiResultOffset = b.stringAddress;
    rs.apiResultLength = b.stringLength;
    return;
  }
  VariableValue v;
  if (!readValue(k, static_cast<uint8_t>(b.variable), b.index, v)) return;
  rs.apiResultOffset = v.address;
  rs.apiResultLength = v.length;
}

}  // namespace qv
