// Runs one program on the fast engine and on the plain handler-per-opcode
// path, each on a virtual PC of its own, and compares what a program or its
// user can see: the screen, the slot table and the whole variable area, the
// heap's bookkeeping, the value and control stacks, the error state.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tests/fuzz/budget_host.h"

namespace qv::test {

struct EngineRun {
  std::vector<uint8_t> screen;
  std::vector<uint8_t> dataSegment;  // slot table to the end of the variable area
  std::string state;                 // registers of the interpreter and the heap
};

// With hostEvents the host takes every statement boundary (its safe point,
// which spends the step budget); without, boundaries see only the kernel's own
// work and the budget counts idle moments alone.
inline EngineRun runOnEngine(const std::vector<uint8_t>& body, bool plain, uint32_t steps,
                             bool hostEvents) {
  fuzz::BudgetHost host(steps);
  Machine machine({}, &host);
  Kernel k(machine.memory());
  k.machine = &machine;
  host.kernel = &k;
  k.interp.plainDispatch = plain;
  captureUserDisplay(k);
  if (hostEvents) host.start(machine);
  runBody(k, body);
  EngineRun r;
  r.screen.resize(80 * 25 * 2);
  machine.memory().copyOut(machine.visibleCells(), r.screen.data(), r.screen.size());
  const uint32_t from = Memory::linear(k.dataSegment, kSlotTableOffset);
  r.dataSegment.resize(k.vars.areaEnd() - kSlotTableOffset);
  machine.memory().copyOut(from, r.dataSegment.data(), r.dataSegment.size());
  std::ostringstream s;
  s << "error " << k.errorCode << " pc " << k.interp.pc << " restart " << k.interp.restartAddress
    << " line " << k.interp.currentLine << " sp " << k.stack.sp << " gosub " << k.control.gosubDepth
    << " for " << k.control.forDepth << "/" << k.control.committedForDepth << " err " << k.trap.err
    << " in handler " << k.trap.inHandler << " records " << k.vars.recordsEnd << " heap "
    << k.vars.heapStart << "-" << k.vars.heapEnd << " free";
  for (int i = 0; i < k.vars.freeCount; ++i)
    s << " " << k.vars.freeList[i].address << "+" << k.vars.freeList[i].size;
  s << " compactions " << k.vars.compactions << " report [" << k.trap.report << "] check ["
    << checkVariableArea(k) << "]";
  for (int i = 0; i < k.control.forDepth; ++i) s << " " << int{k.control.forStack[i]};
  r.state = s.str();
  return r;
}

// Empty when both engines leave the same bytes, with and without the host at
// every boundary; else where they first differ.
inline std::string compareEngines(const std::vector<uint8_t>& body, uint32_t steps = 5000) {
  auto firstDifference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
  };
  for (const bool hostEvents : {true, false}) {
    const EngineRun fast = runOnEngine(body, false, steps, hostEvents);
    const EngineRun plain = runOnEngine(body, true, steps, hostEvents);
    const std::string mode = hostEvents ? "with host events: " : "without host events: ";
    if (fast.state != plain.state)
      return mode + "state: fast " + fast.state + "\n plain " + plain.state;
    if (const int at = firstDifference(fast.screen, plain.screen); at >= 0)
      return mode + "screen at cell " + std::to_string(at / 2) + " row " + std::to_string(at / 160);
    if (const int at = firstDifference(fast.dataSegment, plain.dataSegment); at >= 0)
      return mode + "data segment at offset " + std::to_string(at + kSlotTableOffset);
  }
  return "";
}

}  // namespace qv::test
