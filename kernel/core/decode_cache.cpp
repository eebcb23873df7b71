#include "kernel/core/decode_cache.h"

#include <algorithm>

#include "kernel/core/fast_operands.h"
#include "kernel/core/opcode_info.h"
#include "kernel/core/value_stack.h"

namespace qv {

namespace {

enum class Decoded { Statement, NotAStatement, NotNow };

uint8_t code(Opcode op) {
  return static_cast<uint8_t>(op);
}

// What the opcodes leave on the value stack while a statement is decoded.
struct Pending {
  bool reference = false;  // a variable or element not read yet: its step is `step`
  bool real = false;       // a number's kind, or the kind a reference holds now
  bool observed = false;   // a reference's kind is known
  bool known = false;      // an integer whose value now is `value` (for an index)
  int16_t value = 0;
  uint8_t step = 0;
  uint8_t bytes = 0;  // its cell's size at most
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
    if (*p == code(Opcode::setLine)) {
      out_.integers[steps_] = static_cast<int16_t>(fast::word(p + 1));
      add(FusedStep::SetLine, static_cast<uint8_t>(steps_));
      p += 3;
    }
    if (small && isOpcode(*p) && kOpcodes[*p].missingInSmall) return Decoded::NotAStatement;
    if (*p == code(Opcode::NEXT) || *p == code(Opcode::GOTO) || *p == code(Opcode::GOSUB)) {
      out_.jumpTarget = fast::word(p + 1);
      add(*p == code(Opcode::NEXT)   ? FusedStep::Next
          : *p == code(Opcode::GOTO) ? FusedStep::Goto
                                     : FusedStep::Gosub,
          0);
      out_.end = *p;
      p += 3;
      return Decoded::Statement;
    }
    if (*p == code(Opcode::RETURN)) {
      add(FusedStep::Return, 0);
      out_.end = *p++;
      return Decoded::Statement;
    }
    while (p - start <= kMaxFusedBytes - 9) {
      if (steps_ >= kMaxFusedSteps - 2 || depth_ >= kMaxFusedSteps) return Decoded::NotAStatement;
      const uint8_t op = *p++;
      if (small && isOpcode(op) && kOpcodes[op].missingInSmall) return Decoded::NotAStatement;
      if (op >= 0x14 && op <= 0x1D) {
        integer(static_cast<int16_t>(op - 0x14));
      } else if (op == code(Opcode::pushByte)) {
        integer(*p++);
      } else if (op == code(Opcode::pushInteger)) {
        integer(static_cast<int16_t>(fast::word(p)));
        p += 2;
      } else if (op == code(Opcode::pushReal)) {
        double v = 0.0;
        std::memcpy(&v, p, 8);
        p += 8;
        out_.reals[steps_] = v;
        push({false, true, false, false, 0, add(FusedStep::ConstantR, steps_), 9});
      } else if (op == code(Opcode::pushVariable)) {
        const uint8_t number = *p++;
        Pending variable{true, false, false, false, 0, add(FusedStep::VariableI, number), 2};
        const uint16_t entry = fast::scalarEntry(data_, number);
        NumericValue v;
        if (entry != 0 && fast::entryNumber(data_, entry, v)) {
          variable.observed = true;
          variable.real = !v.isInteger;
        }
        push(variable);
      } else if (op == code(Opcode::pushElement)) {
        if (depth_ < 1) return Decoded::NotAStatement;
        Pending index = pop();
        if (!value(index)) return Decoded::NotNow;
        if (index.real) return Decoded::NotNow;  // rounded by the opcode
        Pending element{true, false, false, false, 0, add(FusedStep::ElementI, *p++), 5};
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
      } else if ((op >= 0x01 && op <= 0x04) || (op >= 0x07 && op <= 0x0C) ||
                 op == code(Opcode::modulo)) {
        if (depth_ < 2) return Decoded::NotAStatement;
        Pending right = pop();
        Pending left = pop();
        if (!value(left) || !value(right)) return Decoded::NotNow;
        push(binary(op, left, right));
      } else if (op == code(Opcode::squareRoot)) {
        if (depth_ < 1) return Decoded::NotAStatement;
        Pending x = pop();
        if (!value(x)) return Decoded::NotNow;
        if (!x.real) add(FusedStep::ToRealTop, 0);
        push({false, true, false, false, 0, add(FusedStep::SquareRoot, 0), 9});
      } else if (op == code(Opcode::assign) ||
                 (op >= code(Opcode::assignStatement) && op <= code(Opcode::DIVIDE_ASSIGN))) {
        // reference, value: the reference becomes the target.
        if (depth_ != 2 || !stack_[0].reference) return Decoded::NotAStatement;
        if (!value(stack_[1])) return Decoded::NotNow;
        FusedStep& target = out_.steps[stack_[0].step];
        target.kind = target.kind == FusedStep::VariableI ? FusedStep::TargetVariable
                                                          : FusedStep::TargetElement;
        const bool real = stack_[1].real;
        out_.valueIsReal = real;
        if (op <= code(Opcode::assignStatement)) {
          add(real ? FusedStep::StoreR : FusedStep::StoreI, 0);
        } else if (stack_[0].observed && stack_[0].real) {
          if (!real) add(FusedStep::ToRealTop, 0);
          add(FusedStep::UpdateR, static_cast<uint8_t>(op - code(Opcode::ADD_ASSIGN)));
        } else if (stack_[0].observed && !real && op != code(Opcode::DIVIDE_ASSIGN)) {
          add(FusedStep::UpdateI, static_cast<uint8_t>(op - code(Opcode::ADD_ASSIGN)));
        } else {
          add(FusedStep::End, 0);
        }
        out_.end = op;
        return Decoded::Statement;
      } else if (op == code(Opcode::JUMP_IF_FALSE) || op == code(Opcode::JUMP_IF_TRUE)) {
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
    push({false, false, false, true, v, add(FusedStep::ConstantI, steps_), 3});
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
    if (op >= 0x07 && op <= 0x0C) {
      if (integers) return {false, false, false, false, 0, add(FusedStep::CompareI, op), 9};
      toReal();
      return {false, false, false, false, 0, add(FusedStep::CompareR, op), 9};
    }
    if (op == code(Opcode::modulo)) {
      if (integers) return {false, false, false, false, 0, add(FusedStep::ModuloI, 0), 9};
      if (!right.real) return {false, true, false, false, 0, add(FusedStep::ModuloRI, 0), 9};
      toReal();
      return {false, true, false, false, 0, add(FusedStep::ModuloR, 0), 9};
    }
    const int arithmetic = op - 0x01;  // add, subtract, multiply, divide
    if (integers)
      return {false,
              false,
              false,
              0,
              add(static_cast<FusedStep::Kind>(FusedStep::AddI + arithmetic), 0),
              9};
    toReal();
    return {
        false, true, false, 0, add(static_cast<FusedStep::Kind>(FusedStep::AddR + arithmetic), 0),
        9};
  }

  // Whether the statement just decoded goes on to the one after it: an
  // assignment statement whose last step is a store of its own kind.
  bool goesOn() const {
    const FusedStep::Kind last = out_.steps[steps_ - 1].kind;
    return out_.end != code(Opcode::assign) && last >= FusedStep::StoreI &&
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

}  // namespace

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
