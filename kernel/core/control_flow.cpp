// Jumps, GOSUB and RETURN, computed jumps, and FOR/NEXT with its frame stack.
#include "kernel/core/control_flow.h"

#include <cmath>
#include <cstring>

#include "kernel/core/dispatch.h"
#include "kernel/core/opcode_info.h"
#include "kernel/core/real_arithmetic.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

uint16_t frameWord(const ControlState& c, int at) {
  return wordAt(&c.forStack[at]);
}

// The start of the newest frame whose loop body is at `body`, or -1.
int findFrame(const ControlState& c, uint16_t body, int below) {
  for (int at = below - kForFrameSize; at >= 0; at -= kForFrameSize)
    if (frameWord(c, at + frame::kBody) == body) return at;
  return -1;
}

// Removes the frame at `at`; newer frames move down.
void removeFrame(ControlState& c, int at) {
  std::memmove(&c.forStack[at], &c.forStack[at + kForFrameSize], c.forDepth - at - kForFrameSize);
  c.forDepth -= kForFrameSize;
}

// Appends a limit or step value from B as 8 bytes and a type byte.
void appendNumber(ControlState& c, const Operand& value) {
  uint8_t* out = &c.forStack[c.forDepth];
  std::memset(out, 0, 9);
  if (value.kind == kKindInteger) {
    out[0] = static_cast<uint8_t>(value.integer & 0xFF);
    out[1] = static_cast<uint8_t>((value.integer >> 8) & 0xFF);
    out[8] = kIntegerCell;
  } else {
    std::memcpy(out, &value.real, 8);
    out[8] = kRealCell;
  }
  c.forDepth += 9;
}

// Pushes a frame's limit or step as a cell.
bool pushFrameNumber(Kernel& k, int at) {
  const uint8_t* bytes = &k.control.forStack[at];
  if (bytes[8] == kIntegerCell) return pushInteger(k, static_cast<int16_t>(wordAt(bytes)));
  double value = 0.0;
  std::memcpy(&value, bytes, 8);
  return pushReal(k, value);
}

bool frameStepNegative(const ControlState& c, int at) {
  const uint8_t* step = &c.forStack[at + frame::kStep];
  if (step[8] == kIntegerCell) return (step[1] & 0x80) != 0;
  double value = 0.0;
  std::memcpy(&value, step, 8);
  return std::signbit(value);
}

// Adds an integer step to an integer control variable in place. False when the
// sum leaves 16 bits (nothing is changed then); `value` is the new value.
bool stepInPlace(Kernel& k, uint16_t address, int16_t step, int16_t& value) {
  uint8_t* data = dataAt(k, address);
  const int32_t sum = static_cast<int16_t>(wordAt(data)) + int32_t{step};
  if (sum < -32768 || sum > 32767) return false;
  value = static_cast<int16_t>(sum);
  data[0] = static_cast<uint8_t>(sum & 0xFF);
  data[1] = static_cast<uint8_t>((sum >> 8) & 0xFF);
  return true;
}

// A frame's limit or step as a real.
double frameReal(const ControlState& c, int at) {
  const uint8_t* bytes = &c.forStack[at];
  if (bytes[8] == kIntegerCell) return static_cast<int16_t>(wordAt(bytes));
  double value = 0.0;
  std::memcpy(&value, bytes, 8);
  return value;
}

// NEXT on a real control variable: the same sum and comparison as the compound
// assignment and compareValues would make, written over the variable's 8 bytes.
bool stepRealInPlace(Kernel& k, uint16_t address, int at, int& compare) {
  uint8_t* data = dataAt(k, address);
  double value = 0.0;
  std::memcpy(&value, data, 8);
  double sum = 0.0;
  if (!realAdd(k, value, frameReal(k.control, at + frame::kStep), sum)) return false;
  std::memcpy(data, &sum, 8);
  const double limit = frameReal(k.control, at + frame::kLimit);
  compare = (sum > limit) - (sum < limit);
  return true;
}

}  // namespace

bool pushReturn(Kernel& k, uint16_t address) {
  ControlState& c = k.control;
  if (c.gosubDepth >= kGosubLimit) return fail(k, err::kGosubTooDeep);
  c.gosub[c.gosubDepth++] = address;
  return true;
}

void resetControl(Kernel& k) {
  ControlState& c = k.control;
  c.gosubDepth = 0;
  c.forDepth = 0;
  c.committedForDepth = 0;
  c.keyTrapping = false;
  c.anyKeyEvents = false;
  c.timerEvents = false;
  c.onKeyCount = 0;
  c.pendingKey = 0;
  c.pendingTimer = 0;
}

// 0x8F target
void opGoto(Kernel& k) {
  k.interp.pc = fetchWord(k);
}

// 0x90 target: condition false -> jump.
void opJumpIfFalse(Kernel& k) {
  const uint16_t target = fetchWord(k);
  bool condition = false;
  if (popTruth(k, condition) && !condition) k.interp.pc = target;
}

// 0x91 target: condition true -> jump.
void opJumpIfTrue(Kernel& k) {
  const uint16_t target = fetchWord(k);
  bool condition = false;
  if (popTruth(k, condition) && condition) k.interp.pc = target;
}

// 0x92 target: push the address after the operand, jump.
void opGosub(Kernel& k) {
  const uint16_t target = fetchWord(k);
  if (pushReturn(k, k.interp.pc)) k.interp.pc = target;
}

// 0x93: pop the program counter.
void opReturn(Kernel& k) {
  ControlState& c = k.control;
  if (c.gosubDepth == 0) {
    fail(k, err::kReturnWithoutGosub);
    return;
  }
  k.interp.pc = c.gosub[--c.gosubDepth];
}

// 0xD5 target: drop the newest return address, jump.
void opReturnTo(Kernel& k) {
  const uint16_t target = fetchWord(k);
  ControlState& c = k.control;
  if (c.gosubDepth == 0) {
    fail(k, err::kReturnWithoutGosub);
    return;
  }
  --c.gosubDepth;
  k.interp.pc = target;
}

namespace {

// ON GOTO / ON GOSUB: the n-th target of the table, or the address after it.
bool computedTarget(Kernel& k, uint16_t& target, uint16_t& after) {
  const uint8_t count = fetchByte(k);
  const uint16_t table = k.interp.pc;
  after = static_cast<uint16_t>(table + 2 * count);
  k.interp.pc = after;
  int16_t n = 0;
  if (!popInteger(k, n)) return false;
  if (n < 1 || n > count) return false;
  target = k.mem.read16(k.programSegment, static_cast<uint16_t>(table + 2 * (n - 1)));
  return true;
}

}  // namespace

// 0xCB count, targets: selector -> jump to the n-th target, else fall through.
void opOnGoto(Kernel& k) {
  uint16_t target = 0, after = 0;
  if (computedTarget(k, target, after)) k.interp.pc = target;
}

// 0xCC count, targets: selector -> GOSUB the n-th target, else fall through.
void opOnGosub(Kernel& k) {
  uint16_t target = 0, after = 0;
  if (computedTarget(k, target, after) && pushReturn(k, after)) k.interp.pc = target;
}

// 0x28: starts a frame with the variable of the reference on top (it stays there).
void opForVariable(Kernel& k) {
  ControlState& c = k.control;
  if (c.forDepth > kForFrameSize * (kForLimit - 1)) {
    fail(k, err::kForNextTooDeep);
    return;
  }
  if (k.stack.sp < 2 || k.stack.topType() != kVariableCell) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }
  c.forStack[c.forDepth++] = k.stack.bytes[k.stack.sp - 2];
}

// 0x2A: limit -> frame; remembers how the limit compares with the start value.
void opForLimit(Kernel& k) {
  ControlState& c = k.control;
  if (c.forDepth != c.committedForDepth + frame::kLimit) {
    fail(k, err::kInternalMemoryCorrupt);  // not after FOR variable
    return;
  }
  const int start = c.forDepth - frame::kLimit;
  if (!pushVariable(k, c.forStack[start + frame::kVariable])) return;
  int compare = 0;
  if (!compareValues(k, compare)) return;
  if (k.opA.kind == kKindString || k.opB.kind == kKindString) {
    fail(k, err::kNonNumeric);
    return;
  }
  c.forCompare = compare;
  appendNumber(c, k.opB);
}

// 0x2B exit: step -> frame, or skip the loop when the start is already past the limit.
void opForStep(Kernel& k) {
  ControlState& c = k.control;
  const uint16_t exit = fetchWord(k);
  if (c.forDepth != c.committedForDepth + frame::kStep) {
    fail(k, err::kInternalMemoryCorrupt);  // not after FOR limit
    return;
  }
  if (!popValue(k, true)) return;
  if (k.opB.kind == kKindString) {
    fail(k, err::kNonNumeric);
    return;
  }
  const int start = c.forDepth - frame::kStep;
  appendNumber(c, k.opB);
  const int sign = frameStepNegative(c, start) ? -1 : 1;
  if (c.forCompare == -sign) {
    c.forDepth = static_cast<uint16_t>(start);
    k.interp.pc = exit;
    return;
  }
  const uint16_t body = k.interp.pc;
  c.forStack[c.forDepth++] = static_cast<uint8_t>(body & 0xFF);
  c.forStack[c.forDepth++] = static_cast<uint8_t>(body >> 8);
  const int older = findFrame(c, body, start);
  if (older >= 0) removeFrame(c, older);
  c.committedForDepth = c.forDepth;
}

namespace {

// NEXT on a frame: steps the control variable and compares it with the limit.
// Sets `compare` to -1, 0, +1 as the new value is below, at or above the limit.
bool stepAndCompare(Kernel& k, int at, int& compare) {
  ControlState& c = k.control;
  const uint8_t variable = c.forStack[at + frame::kVariable];
  const uint8_t* step = &c.forStack[at + frame::kStep];
  const uint8_t* limit = &c.forStack[at + frame::kLimit];
  VariableValue v;
  if (!readVariable(k, variable, v)) return false;
  if (step[8] == kIntegerCell && v.isInteger()) {
    int16_t value = 0;
    if (stepInPlace(k, v.address, static_cast<int16_t>(wordAt(step)), value)) {
      if (limit[8] == kIntegerCell) {
        const int16_t bound = static_cast<int16_t>(wordAt(limit));
        compare = (value > bound) - (value < bound);
      } else {
        double bound = 0.0;
        std::memcpy(&bound, limit, 8);
        compare = (value > bound) - (value < bound);
      }
      return true;
    }
  }
  if (v.isReal()) return stepRealInPlace(k, v.address, at, compare);
  // The general path: variable += step, which may turn it real.
  if (!pushVariable(k, variable) || !pushFrameNumber(k, at + frame::kStep)) return false;
  dispatchTable(Edition::Full)[opcodeByte(Opcode::ADD_ASSIGN)](k);
  if (k.errorCode != 0) return false;
  if (!pushVariable(k, variable) || !pushFrameNumber(k, at + frame::kLimit)) return false;
  return compareValues(k, compare);
}

}  // namespace

// 0xA3 body: steps the loop whose body is at the operand; jumps back or leaves it.
void opNext(Kernel& k) {
  ControlState& c = k.control;
  const uint16_t body = fetchWord(k);
  const int at = findFrame(c, body, c.forDepth);
  if (at < 0) {
    fail(k, err::kNextWithoutFor);
    return;
  }
  int compare = 0;
  if (!stepAndCompare(k, at, compare)) return;
  const int sign = frameStepNegative(c, at) ? -1 : 1;
  if (compare == sign) {
    removeFrame(c, at);
  } else {
    k.interp.pc = body;
  }
  c.committedForDepth = c.forDepth;
}

// 0xDF after: leaves the loop whose NEXT ends just before `after`.
void opExitFor(Kernel& k) {
  ControlState& c = k.control;
  const uint16_t after = fetchWord(k);
  const uint16_t body = k.mem.read16(k.programSegment, static_cast<uint16_t>(after - 2));
  const int at = findFrame(c, body, c.forDepth);
  if (at < 0) {
    fail(k, err::kExitForWithoutFor);
    return;
  }
  removeFrame(c, at);
  c.committedForDepth = c.forDepth;
  k.interp.pc = after;
}

}  // namespace qv
