// The decoder of the fast engine's cache: the opcodes of a block of numeric
// statements turned into typed steps, and the cache's look-up of a new entry.
#include "kernel/core/decode_cache.h"

#include <algorithm>
#include <cmath>

#include "kernel/core/arithmetic.h"
#include "kernel/core/control_flow.h"
#include "kernel/core/fast_operands.h"
#include "kernel/core/opcode_info.h"
#include "kernel/core/value_stack.h"

namespace qv {

namespace {

// The steps of the four operators follow the order of Arithmetic.
constexpr bool inArithmeticOrder(int add, int subtract, int multiply, int divide) {
  return subtract == add + static_cast<int>(Arithmetic::Subtract) &&
         multiply == add + static_cast<int>(Arithmetic::Multiply) &&
         divide == add + static_cast<int>(Arithmetic::Divide);
}
static_assert(inArithmeticOrder(FusedStep::AddI, FusedStep::SubtractI, FusedStep::MultiplyI,
                                FusedStep::DivideI));
static_assert(inArithmeticOrder(FusedStep::AddR, FusedStep::SubtractR, FusedStep::MultiplyR,
                                FusedStep::DivideR));

enum class Decoded { Statement, NotAStatement, NotNow };

// What the opcodes leave on the value stack while a statement is decoded,
// made only by the factories below, each of which gives the cell's size.
struct Pending {
  bool reference = false;  // a variable or element not read yet: its step is `step`
  bool real = false;       // a number's kind, or the kind a reference holds now
  bool observed = false;   // a reference's kind is known
  bool known = false;      // an integer whose value now is `value` (for an index)
  int16_t value = 0;
  uint8_t step = 0;
  uint8_t bytes = 0;  // its cell's size

  // A number that step `step` leaves: an integer or a real cell.
  static Pending number(bool real, uint8_t step) {
    Pending p;
    p.real = real;
    p.step = step;
    p.bytes = real ? kRealCellSize : kIntegerCellSize;
    return p;
  }
  // An integer constant, whose value is known.
  static Pending constant(int16_t value, uint8_t step) {
    Pending p = number(false, step);
    p.known = true;
    p.value = value;
    return p;
  }
  // A scalar variable's reference cell, read by step `step`.
  static Pending variable(uint8_t step) { return referenceCell(step, kVariableCellSize); }
  // An element's reference cell, read by step `step`.
  static Pending element(uint8_t step) { return referenceCell(step, kElementCellSize); }

 private:
  static Pending referenceCell(uint8_t step, int bytes) {
    Pending p;
    p.reference = true;
    p.step = step;
    p.bytes = static_cast<uint8_t>(bytes);
    return p;
  }
};

class Decoder {
 public:
  Decoder(const uint8_t* data, FusedStatement& out) : data_(data), out_(out) {}

  // A block: the statement at start and those after it while each goes on
  // to the next, with the boundary between them.
  Decoded run(const uint8_t* start, bool small) {
    const uint8_t* p = start;
    const Decoded first = statement(start, p, small);
    if (first != Decoded::Statement) return first;
    while (goesOn()) {
      const FusedStatement kept = out_;
      const int steps = steps_;
      add(FusedStep::Boundary, static_cast<uint8_t>(p - start));
      const uint8_t* next = p;
      if (statement(start, next, small) != Decoded::Statement) {
        out_ = kept;
        steps_ = steps;
        break;
      }
      p = next;
    }
    return finish(p, start);
  }

 private:
  // One statement at p, which it moves past the statement.
  Decoded statement(const uint8_t* start, const uint8_t*& p, bool small) {
    depth_ = 0;
    bytes_ = 0;
    if (steps_ > kMaxFusedSteps - 4 || p - start > kMaxFusedBytes - 12)
      return Decoded::NotAStatement;
    if (*p == opcodeByte(Opcode::setLine)) {
      out_.integers[steps_] = static_cast<int16_t>(fast::word(p + 1));
      add(FusedStep::SetLine, static_cast<uint8_t>(steps_));
      p += 3;
    }
    if (small && isOpcode(*p) && kOpcodes[*p].missingInSmall) return Decoded::NotAStatement;
    if (*p == opcodeByte(Opcode::NEXT) || *p == opcodeByte(Opcode::GOTO) ||
        *p == opcodeByte(Opcode::GOSUB)) {
      out_.jumpTarget = fast::word(p + 1);
      add(*p == opcodeByte(Opcode::NEXT)   ? FusedStep::Next
          : *p == opcodeByte(Opcode::GOTO) ? FusedStep::Goto
                                           : FusedStep::Gosub,
          0);
      out_.end = *p;
      p += 3;
      return Decoded::Statement;
    }
    if (*p == opcodeByte(Opcode::RETURN)) {
      add(FusedStep::Return, 0);
      out_.end = *p++;
      return Decoded::Statement;
    }
    while (p - start <= kMaxFusedBytes - 9) {
      if (steps_ >= kMaxFusedSteps - 2 || depth_ >= kMaxFusedSteps) return Decoded::NotAStatement;
      const uint8_t op = *p++;
      if (small && isOpcode(op) && kOpcodes[op].missingInSmall) return Decoded::NotAStatement;
      if (isDigitPush(op)) {
        integer(digitOf(op));
      } else if (op == opcodeByte(Opcode::pushByte)) {
        integer(*p++);
      } else if (op == opcodeByte(Opcode::pushInteger)) {
        integer(static_cast<int16_t>(fast::word(p)));
        p += 2;
      } else if (op == opcodeByte(Opcode::pushReal)) {
        double v = 0.0;
        std::memcpy(&v, p, 8);
        p += 8;
        out_.reals[steps_] = v;
        push(Pending::number(true, add(FusedStep::ConstantR, steps_)));
      } else if (op == opcodeByte(Opcode::pushVariable)) {
        const uint8_t number = *p++;
        Pending variable = Pending::variable(add(FusedStep::VariableI, number));
        const uint16_t entry = fast::scalarEntry(data_, number);
        NumericValue v;
        if (entry != 0 && fast::entryNumber(data_, entry, v)) {
          variable.observed = true;
          variable.real = !v.isInteger;
        }
        push(variable);
      } else if (op == opcodeByte(Opcode::pushElement)) {
        if (depth_ < 1) return Decoded::NotAStatement;
        Pending index = pop();
        if (!value(index)) return Decoded::NotNow;
        if (index.real) return Decoded::NotNow;  // rounded by the opcode
        Pending element = Pending::element(add(FusedStep::ElementI, *p++));
        // Its kind now, where the index is known.
        if (index.known) {
          const uint16_t entry =
              fast::elementEntry(data_, out_.steps[element.step].arg, index.value);
          NumericValue v;
          if (entry != 0 && fast::entryNumber(data_, entry, v)) {
            element.observed = true;
            element.real = !v.isInteger;
          }
        }
        push(element);
      } else if (isBasicArithmetic(op) || isComparison(op) || op == opcodeByte(Opcode::modulo)) {
        if (depth_ < 2) return Decoded::NotAStatement;
        Pending right = pop();
        Pending left = pop();
        if (!value(left) || !value(right)) return Decoded::NotNow;
        push(binary(op, left, right));
      } else if (op == opcodeByte(Opcode::squareRoot)) {
        if (depth_ < 1) return Decoded::NotAStatement;
        Pending x = pop();
        if (!value(x)) return Decoded::NotNow;
        if (!x.real) add(FusedStep::ToRealTop, 0);
        push(Pending::number(true, add(FusedStep::SquareRoot, 0)));
      } else if (op == opcodeByte(Opcode::assign) || op == opcodeByte(Opcode::assignStatement) ||
                 isBasicCompound(op)) {
        // reference, value: the reference becomes the target.
        if (depth_ != 2 || !stack_[0].reference) return Decoded::NotAStatement;
        if (!value(stack_[1])) return Decoded::NotNow;
        FusedStep& target = out_.steps[stack_[0].step];
        target.kind = target.kind == FusedStep::VariableI ? FusedStep::TargetVariable
                                                          : FusedStep::TargetElement;
        const bool real = stack_[1].real;
        out_.valueIsReal = real;
        if (!isBasicCompound(op)) {
          add(real ? FusedStep::StoreR : FusedStep::StoreI, 0);
        } else if (stack_[0].observed && stack_[0].real) {
          if (!real) add(FusedStep::ToRealTop, 0);
          add(FusedStep::UpdateR, static_cast<uint8_t>(compoundArithmetic(op)));
        } else if (stack_[0].observed && !real && op != opcodeByte(Opcode::DIVIDE_ASSIGN)) {
          add(FusedStep::UpdateI, static_cast<uint8_t>(compoundArithmetic(op)));
        } else {
          add(FusedStep::End, 0);
        }
        out_.end = op;
        return Decoded::Statement;
      } else if (op == opcodeByte(Opcode::JUMP_IF_FALSE) ||
                 op == opcodeByte(Opcode::JUMP_IF_TRUE)) {
        if (depth_ != 1) return Decoded::NotAStatement;
        if (!value(stack_[0])) return Decoded::NotNow;
        out_.valueIsReal = stack_[0].real;
        out_.jumpTarget = fast::word(p);
        p += 2;
        add(stack_[0].real ? FusedStep::JumpR : FusedStep::JumpI, 0);
        out_.end = op;
        return Decoded::Statement;
      } else {
        return Decoded::NotAStatement;
      }
    }
    return Decoded::NotAStatement;
  }

  uint8_t add(FusedStep::Kind kind, uint8_t arg) {
    out_.steps[steps_] = {kind, arg};
    return static_cast<uint8_t>(steps_++);
  }
  void push(const Pending& item) {
    stack_[depth_++] = item;
    bytes_ += item.bytes;
    out_.stackBytes = static_cast<uint8_t>(std::max<int>(out_.stackBytes, bytes_));
  }
  Pending pop() {
    bytes_ -= stack_[--depth_].bytes;
    return stack_[depth_];
  }
  void integer(int16_t v) {
    out_.integers[steps_] = v;
    push(Pending::constant(v, add(FusedStep::ConstantI, steps_)));
  }

  // Makes a pending reference a read of the number it holds now; false when
  // it holds none (a missing or string variable, an unknown element).
  bool value(Pending& item) {
    if (!item.reference) return true;
    item.reference = false;
    FusedStep& step = out_.steps[item.step];
    if (step.kind == FusedStep::VariableI) {
      const uint16_t entry = fast::scalarEntry(data_, step.arg);
      NumericValue v;
      if (entry == 0 || !fast::entryNumber(data_, entry, v)) return false;
      item.real = !v.isInteger;
      item.known = v.isInteger;
      item.value = v.integer;
      step.kind = item.real ? FusedStep::VariableR : FusedStep::VariableI;
    } else {
      // An element whose kind is not known is taken for an integer: a step
      // that finds otherwise has the statement decoded again.
      step.kind = item.real ? FusedStep::ElementR : FusedStep::ElementI;
    }
    return true;
  }

  // The steps of left op right, and what they leave.
  Pending binary(uint8_t op, const Pending& left, const Pending& right) {
    const bool integers = !left.real && !right.real;
    const auto toReal = [&] {
      if (!right.real) add(FusedStep::ToRealTop, 0);
      if (!left.real) add(FusedStep::ToRealBelow, 0);
    };
    if (isComparison(op)) {
      if (integers) return Pending::number(false, add(FusedStep::CompareI, op));
      toReal();
      return Pending::number(false, add(FusedStep::CompareR, op));
    }
    if (op == opcodeByte(Opcode::modulo)) {
      if (integers) return Pending::number(false, add(FusedStep::ModuloI, 0));
      if (!right.real) return Pending::number(true, add(FusedStep::ModuloRI, 0));
      toReal();
      return Pending::number(true, add(FusedStep::ModuloR, 0));
    }
    const int arithmetic = static_cast<int>(operatorArithmetic(op));
    if (integers)
      return Pending::number(false,
                             add(static_cast<FusedStep::Kind>(FusedStep::AddI + arithmetic), 0));
    toReal();
    return Pending::number(true,
                           add(static_cast<FusedStep::Kind>(FusedStep::AddR + arithmetic), 0));
  }

  // Whether the statement just decoded goes on to the one after it: an
  // assignment statement whose last step is a store of its own kind.
  bool goesOn() const {
    const FusedStep::Kind last = out_.steps[steps_ - 1].kind;
    return out_.end != opcodeByte(Opcode::assign) && last >= FusedStep::StoreI &&
           last <= FusedStep::UpdateR;
  }

  Decoded finish(const uint8_t* p, const uint8_t* start) {
    add(FusedStep::Finish, 0);
    out_.length = static_cast<uint8_t>(p - start);
    out_.words = static_cast<uint8_t>((out_.length + 7) / 8);
    for (int i = 0; i < out_.length; ++i) {
      out_.bytes[i / 8] |= uint64_t{start[i]} << (8 * (i % 8));
      out_.masks[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
    return Decoded::Statement;
  }

  const uint8_t* data_;
  FusedStatement& out_;
  std::array<Pending, kMaxFusedSteps> stack_{};
  int depth_ = 0;
  int steps_ = 0;
  int bytes_ = 0;
};

// The block that starts at `pc`, typed for the variables as the data segment
// `data` holds them now. Reads at most kMaxFusedBytes bytes from pc, and none
// for a pc that near the segment's end. `small`: for the small edition, which
// runs none of the opcodes it lacks.
Decoded decode(const uint8_t* program, const uint8_t* data, uint16_t pc, bool small,
               FusedStatement& out) {
  if (pc > 0x10000 - 2 * kMaxFusedBytes) return Decoded::NotAStatement;
  out = {};
  return Decoder(data, out).run(program + pc, small);
}

// The frame of a NEXT whose loop body is at `body` when it is the newest,
// its counter a number; None otherwise.
ResolvedLoop resolveLoop(uint8_t* data, const ControlState& c, uint16_t body) {
  ResolvedLoop loop;
  if (c.forDepth < kForFrameSize) return loop;
  const uint8_t* frame = &c.forStack[c.forDepth - kForFrameSize];
  if (fast::word(frame + frame::kBody) != body) return loop;
  const uint16_t entry = fast::scalarEntry(data, frame[frame::kVariable]);
  NumericValue counter;
  if (entry == 0 || !fast::entryNumber(data, entry, counter)) return loop;
  const auto number = [&](int at, int type, int32_t& integer, double& real) {
    if (frame[type] == kIntegerCell) {
      integer = static_cast<int16_t>(fast::word(frame + at));
      real = integer;
      return true;
    }
    std::memcpy(&real, frame + at, 8);
    return false;
  };
  const bool integerStep = number(frame::kStep, frame::kStepType, loop.stepI, loop.stepR);
  const bool integerLimit = number(frame::kLimit, frame::kLimitType, loop.limitI, loop.limitR);
  if (counter.isInteger && integerStep && integerLimit) {
    loop.kind = ResolvedLoop::Integers;
    loop.down = loop.stepI < 0;
  } else if (!counter.isInteger) {
    loop.kind = ResolvedLoop::Reals;
    loop.down = std::signbit(loop.stepR);
  } else {
    return loop;
  }
  loop.depth = c.forDepth;
  loop.counter = data + fast::word(data + entry + 3);
  return loop;
}

}  // namespace

void DecodeCache::resolve(FusedStatement& f, const uint8_t* program, uint16_t pc, uint8_t* data,
                          const ControlState& control, const void* const* plain,
                          const void* const* resolved) const {
  f.resolved = generation_;
  f.loop = {};
  // Steps store into an entry's flags or the 8 bytes of a block, at offsets
  // the variable area gives.
  const uint8_t* const start = program + pc;
  f.loopsInPlace = start >= data + 0x10000 + 8 || start + f.length <= data;
  int target = -1;  // in f.run: the statement's scalar target, not resolved yet
  int n = 0;
  for (const FusedStep& step : f.steps) {
    FusedStep& s = f.run[n++];
    s = step;
    s.code = plain[s.kind];
    switch (s.kind) {
      case FusedStep::VariableI:
      case FusedStep::VariableR: {
        const bool real = s.kind == FusedStep::VariableR;
        const uint16_t entry = fast::scalarEntry(data, s.arg);
        if (entry == 0 || fast::word(data + entry + 1) != (real ? 8 : 2) ||
            !(data[entry] & (real ? vflag::kReal : vflag::kInteger)))
          break;
        s.at = data + fast::word(data + entry + 3);
        s.code = resolved[s.kind];
        break;
      }
      case FusedStep::ElementI:
      case FusedStep::ElementR:
      case FusedStep::TargetElement: {
        const uint16_t record = fast::word(data + kSlotTableOffset + 2 * s.arg);
        if (record == 0 ||
            (data[record] & (vflag::kArray | vflag::kUndimensioned)) != vflag::kArray)
          break;
        s.at = data + record + kArrayHeaderSize;
        s.bound = fast::word(data + record + 1);
        s.code = resolved[s.kind];
        break;
      }
      case FusedStep::TargetVariable: target = n - 1; break;
      case FusedStep::StoreI:
      case FusedStep::StoreR:
      case FusedStep::UpdateI:
      case FusedStep::UpdateR: {
        // A scalar holding a number of the kind stored, with no other flag:
        // stored in place it stays so, and its flags as they are.
        const bool real = s.kind == FusedStep::StoreR || s.kind == FusedStep::UpdateR;
        const uint16_t entry = target >= 0 ? fast::scalarEntry(data, f.run[target].arg) : 0;
        if (entry != 0 && data[entry] == (real ? vflag::kReal : vflag::kInteger) &&
            fast::word(data + entry + 1) == (real ? 8 : 2)) {
          s.at = data + fast::word(data + entry + 3);
          s.code = s.kind == FusedStep::UpdateR   ? resolved[kUpdateRByOperator + s.arg]
                   : s.kind == FusedStep::UpdateI ? resolved[kUpdateIByOperator + s.arg]
                                                  : resolved[s.kind];
          // The target then has nothing to do: its steps close over it.
          std::copy(f.run.begin() + target + 1, f.run.begin() + n, f.run.begin() + target);
          --n;
        }
        target = -1;
        break;
      }
      case FusedStep::AddI:
      case FusedStep::SubtractI:
      case FusedStep::MultiplyI:
      case FusedStep::ModuloI:
      case FusedStep::ModuloRI:
      case FusedStep::CompareI: {
        // An integer constant just pushed as its right operand: taken in.
        if (n < 2 || f.run[n - 2].kind != FusedStep::ConstantI) break;
        const int form = s.kind <= FusedStep::MultiplyI  ? s.kind - FusedStep::AddI
                         : s.kind == FusedStep::ModuloI  ? 3
                         : s.kind == FusedStep::ModuloRI ? 4
                                                         : 5;
        FusedStep& merged = f.run[n - 2];
        const int16_t constant = f.integers[merged.arg];
        merged = s;
        merged.constant = constant;
        merged.code = resolved[kWithConstant + form];
        --n;
        break;
      }
      case FusedStep::End: target = -1; break;
      case FusedStep::Next:
        f.loop = resolveLoop(data, control, f.jumpTarget);
        if (f.loop.kind != ResolvedLoop::None) s.code = resolved[s.kind];
        return;
      case FusedStep::Finish:
      case FusedStep::JumpI:
      case FusedStep::JumpR:
      case FusedStep::Goto:
      case FusedStep::Gosub:
      case FusedStep::Return: return;
      default: break;
    }
  }
}

FusedStatement* DecodeCache::decode(const uint8_t* program, const uint8_t* data, uint16_t pc,
                                    const void* const* code) {
  FusedStatement f;
  const Decoded d = qv::decode(program, data, pc, small_, f);
  if (d == Decoded::NotAStatement || (index_[pc] == nullptr && entries_.size() >= 0x10000)) {
    index_[pc] = none();
    return nullptr;
  }
  FusedStatement* slot = index_[pc];
  if (slot == nullptr) {
    slot = &entries_.emplace_back();
    index_[pc] = slot;
  }
  for (FusedStep& step : f.steps) step.code = code[step.kind];
  f.misses = slot->misses;
  *slot = f;
  if (d == Decoded::NotNow) {
    // The variables hold no numbers yet: try again later, a few times.
    miss(*slot, pc);
    return nullptr;
  }
  return slot;
}

}  // namespace qv
