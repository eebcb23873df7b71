// The pop-up interface: a call from another program pops the kernel up with
// its text, and the program's result answers it.
#include "kernel/resident/popup_api.h"

#include <algorithm>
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

// 0xB9: value -> its text (a number's as popString makes it) answers a
// synchronous caller. The kernel keeps a copy: the temporary that may hold
// it and the heap's moves after it do not change the answer.
void opSetApiResult(Kernel& k) {
  if (!popString(k)) return;
  std::string text(k.opA.stringLength, '\0');
  k.mem.copyOut(Memory::linear(k.dataSegment, k.opA.stringAddress), text.data(), text.size());
  k.resident.apiResult = std::move(text);
  // The heap as compact as the pop-down leaves it at every call.
  freeTemporaries(k);
  compactHeap(k);
}

FarPtr placeApiResult(Kernel& k, uint16_t& length) {
  const std::string& text = k.resident.apiResult;
  const uint16_t place = k.vars.heapEnd;
  length = static_cast<uint16_t>(std::min<size_t>(text.size(), k.vars.freeSpace()));
  k.mem.copyIn(Memory::linear(k.dataSegment, place), text.data(), length);
  return {k.dataSegment, place};
}

}  // namespace qv
