// The fast engine: threaded dispatch (a computed goto per opcode) with the
// program counter and the stack pointer in locals and the program and data
// segments reached through host pointers. The opcodes programs run most have
// fast paths; each either completes its opcode where no error is possible or
// leaves everything as it found it and goes to the opcode's handler, which
// every other opcode gets at once. The handlers see k.interp.pc and
// k.stack.sp as the plain loop leaves them.
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>

#include "kernel/core/dispatch.h"
#include "kernel/core/fast_operands.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/opcode_info.h"
#include "kernel/core/quick_arithmetic.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

// Labels as values (computed goto) are a GNU extension.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

namespace qv {

namespace {

using fast::cellNumber;
using fast::word;

// 1 when a comparison opcode holds for c (-1, 0, +1), else 0.
[[gnu::always_inline]] inline int32_t holds(uint8_t op, int c) {
  switch (static_cast<Opcode>(op)) {
    case Opcode::isEqual: return c == 0;
    case Opcode::isNotEqual: return c != 0;
    case Opcode::isLess: return c < 0;
    case Opcode::isGreater: return c > 0;
    case Opcode::isLessOrEqual: return c <= 0;
    default: return c >= 0;  // isGreaterOrEqual
  }
}

// b op a for the operators a fused sequence may end with (add, subtract,
// multiply, divide, MOD, the comparisons), where no error is possible.
[[gnu::always_inline]] inline bool fusedOperator(uint8_t op, const NumericValue& b,
                                                 const NumericValue& a, NumericValue& out) {
  if (isBasicArithmetic(op)) return quickArithmetic(operatorArithmetic(op), b, a, out);
  if (op == opcodeByte(Opcode::modulo)) return quickModulo(b, a, out);
  if (!isComparison(op)) return false;
  out = {true, static_cast<int16_t>(holds(op, compareNumbers(b, a))), 0.0};
  return true;
}

// a MOD y for a real a and an integer y, as quickModulo gives it; false for
// the operator's own steps. Below 2^52 and over a non-zero integer nothing
// overflows: quickModulo's steps without the tests that cannot fail.
[[gnu::always_inline]] inline bool realModuloInteger(double a, int32_t y, double& out) {
  if (y != 0 && std::fabs(a) < 0x1p52) {
    const double q = a / y;
    double t = static_cast<double>(static_cast<int64_t>(q));
    if (q < t) t -= 1;
    const double p =
        t > -32768.0 && t < 32768.0 ? static_cast<double>(static_cast<int32_t>(t) * y) : t * y;
    out = a - p;
    return true;
  }
  NumericValue r;
  if (!quickModulo({false, 0, a}, {true, static_cast<int16_t>(y), 0.0}, r)) return false;
  out = r.real;
  return true;
}

// An entry's flags once a number of `kind` (vflag::kInteger or kReal) is
// stored in it: its array bits kept.
[[gnu::always_inline]] inline uint8_t storedFlags(uint8_t flags, uint8_t kind) {
  return static_cast<uint8_t>((flags & (vflag::kUndimensioned | vflag::kArray)) | kind);
}

// Stores a number over an entry's block of the same size in place, as
// storeNumber does; false when the store must allocate.
[[gnu::always_inline]] inline bool storeInPlace(uint8_t* data, uint16_t entry,
                                                const NumericValue& v) {
  const uint8_t flags = data[entry];
  const uint16_t length = word(data + entry + 1);
  const uint16_t size = v.isInteger ? 2 : 8;
  if (length != size || (flags & vflag::kNoData)) return false;
  uint8_t* block = data + word(data + entry + 3);
  if (v.isInteger) {
    fast::setWord(block, static_cast<uint16_t>(v.integer));
  } else {
    std::memcpy(block, &v.real, 8);
  }
  data[entry] = storedFlags(flags, v.isInteger ? vflag::kInteger : vflag::kReal);
  return true;
}

// Pushes a number cell at sp with one store for an integer; false when the
// cell does not fit (the handler then raises error 6).
[[gnu::always_inline]] inline bool pushNumber(uint8_t* stack, uint16_t& sp, const NumericValue& v) {
  if (v.isInteger) {
    if (sp + kIntegerCellSize > kValueStackSize) return false;
    const uint32_t cell = static_cast<uint16_t>(v.integer) | (uint32_t{kIntegerCell} << 16);
    std::memcpy(stack + sp, &cell, 4);  // the stack has room past its end for this
    sp = static_cast<uint16_t>(sp + kIntegerCellSize);
    return true;
  }
  if (sp + kRealCellSize > kValueStackSize) return false;
  std::memcpy(stack + sp, &v.real, 8);
  stack[sp + 8] = kRealCell;
  sp = static_cast<uint16_t>(sp + kRealCellSize);
  return true;
}

// Whether a number's cell fits on the stack at sp.
[[gnu::always_inline]] inline bool fits(uint16_t sp, const NumericValue& v) {
  return sp + (v.isInteger ? kIntegerCellSize : kRealCellSize) <= kValueStackSize;
}

// NEXT for the loop whose body is at `body`: the newest frame's, with an
// existing numeric counter that does not overflow; `after` becomes the body
// when the loop goes on. False, having changed nothing, for the handler.
[[gnu::always_inline]] inline bool quickNext(ControlState& c, uint8_t* data, uint16_t body,
                                             uint16_t& after) {
  if (c.forDepth < kForFrameSize) return false;
  const int at = c.forDepth - kForFrameSize;
  const uint8_t* f = &c.forStack[at];
  if (word(f + frame::kBody) != body) return false;
  const uint16_t entry = fast::scalarEntry(data, f[frame::kVariable]);
  NumericValue a;
  if (entry == 0 || !fast::entryNumber(data, entry, a)) return false;
  const uint8_t* step = f + frame::kStep;
  const uint8_t* limit = f + frame::kLimit;
  int compare = 0;
  bool negative = false;
  if (a.isInteger && step[8] == kIntegerCell) {
    const int32_t sum = int32_t{a.integer} + static_cast<int16_t>(word(step));
    if (sum < INT16_MIN || sum > INT16_MAX) return false;
    fast::setWord(data + word(data + entry + 3), static_cast<uint16_t>(sum));
    if (limit[8] == kIntegerCell) {
      const int16_t bound = static_cast<int16_t>(word(limit));
      compare = (sum > bound) - (sum < bound);
    } else {
      double bound = 0.0;
      std::memcpy(&bound, limit, 8);
      compare = (sum > bound) - (sum < bound);
    }
    negative = (step[1] & 0x80) != 0;
  } else if (!a.isInteger) {
    double stepValue = 0.0, bound = 0.0;
    if (step[8] == kIntegerCell) {
      stepValue = static_cast<int16_t>(word(step));
    } else {
      std::memcpy(&stepValue, step, 8);
    }
    const double sum = a.real + stepValue;
    if (!std::isfinite(sum)) return false;
    std::memcpy(data + word(data + entry + 3), &sum, 8);
    if (limit[8] == kIntegerCell) {
      bound = static_cast<int16_t>(word(limit));
    } else {
      std::memcpy(&bound, limit, 8);
    }
    compare = (sum > bound) - (sum < bound);
    negative = std::signbit(stepValue);
  } else {
    return false;
  }
  if (compare == (negative ? -1 : 1)) {
    c.forDepth = static_cast<uint16_t>(at);
  } else {
    after = body;
  }
  c.committedForDepth = c.forDepth;
  return true;
}

// Runs the decoded statements from pc, one after the other, while each is
// there and every step of it is certain, doing the statement boundary
// between them while it has nothing else to do. Returns the pc where the
// opcodes go on: plus kAtBoundary when a statement just ended there and its
// boundary has work (the attention word is set), else at a point whose
// boundary, if any, is done (the statement that starts there, nothing of it
// having run, or the opcode after an assignment inside a statement). Out of
// line, and with no reference to the loop's locals, so that the loop's own
// paths keep their registers. The steps are threaded as the opcodes are,
// over native numbers of known kinds.
constexpr uint32_t kAtBoundary = 0x10000;

[[gnu::noinline]] uint32_t runDecoded(Kernel& k, const uint8_t* program, uint8_t* data, uint16_t sp,
                                      uint16_t pc, const std::atomic<uint32_t>& attention) {
  static void* const kSteps[] = {
      &&constantI,       &&constantR,   &&variableI,      &&variableR,
      &&elementI,        &&elementR,    &&targetVariable, &&targetElement,
      &&toRealTop,       &&toRealBelow, &&addI,           &&subtractI,
      &&multiplyI,       &&divideI,     &&moduloI,        &&addR,
      &&subtractR,       &&multiplyR,   &&divideR,        &&moduloR,
      &&moduloRI,        &&compareI,    &&compareR,       &&squareRoot,
      &&storeI,          &&storeR,      &&updateI,        &&updateR,
      &&jumpI,           &&jumpR,       &&boundary,       &&finish,
      &&setLine,         &&next,        &&jump,           &&gosub,
      &&returnFromGosub, &&end};
  static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == FusedStep::End + 1);
  // The forms of the steps over what resolve found, by kind; null for none.
  static void* const kResolved[] = {
      nullptr, nullptr, &&variableIAt, &&variableRAt, &&elementAt, &&elementAt, nullptr,
      &&targetElementAt, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &&storeIAt,
      &&storeRAt, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &&nextAt, nullptr,
      nullptr, nullptr, nullptr,
      // by operator
      &&addToRAt, &&subtractFromRAt, &&multiplyRAt, &&divideRAt, &&addToIAt, &&subtractFromIAt,
      &&multiplyIAt,
      // with a constant
      &&addIK, &&subtractIK, &&multiplyIK, &&moduloIK, &&moduloRIK, &&compareIK};
  static_assert(sizeof(kResolved) / sizeof(kResolved[0]) == kResolvedLabels);
  const uint64_t generation = k.interp.decodeCache.generation();
  DecodeCache& cache = k.interp.decodeCache;
  FusedStatement* const* const index = cache.index();
  // Decoded statements leave the value stack as they find it.
  const int room = kValueStackSize - sp;
  FusedStatement* f = nullptr;
  uint16_t stmt = pc;       // the start of the statement of the block now running
  uint16_t stmtBlock = pc;  // the start of the block now running

  union Cell {
    int32_t i;  // an integer, in the 16-bit range
    double r;
  };
  // Left uninitialised: each is written before it is read. The first stays
  // unused, so that the stack starts at a real element below the first number.
  Cell values[kMaxFusedSteps + 1];
  Cell* top = nullptr;
  const FusedStep* s = nullptr;
  const FusedStep* run = nullptr;  // the steps of the block now running
  FusedStatement* from = nullptr;  // the block before, to link to the one looked up
  bool inPlace = false;            // it loops to itself without a look-up
  uint16_t target = 0;
  uint8_t arg = 0;

#define QV_STEP()     \
  do {                \
    arg = s->arg;     \
    goto*(s++)->code; \
  } while (0)
#define QV_MISS()       \
  do {                  \
    cache.miss(*f, pc); \
    return stmt;        \
  } while (0)

statement:
  f = cache.at(index, program, data, pc, kSteps);
  if (f == nullptr) return pc;
  if (from != nullptr) {
    // Linked from the block before when no step can store into its bytes.
    const uint8_t* const start = program + pc;
    if (start >= data + 0x10000 + 8 || start + f->length <= data) {
      FusedStatement::Link& link =
          from->links[0].generation == generation && from->links[0].pc != pc ? from->links[1]
                                                                             : from->links[0];
      link = {generation, f, pc};
    }
    from = nullptr;
  }
entered:
  if (f->stackBytes > room) return pc;
  // A block is resolved when it runs a second time in one generation: one
  // run between two handlers would gain less than resolving costs.
  if (f->resolved == generation) {
    run = f->run.data();
    inPlace = f->loopsInPlace;
  } else if (f->seen == generation) {
    cache.resolve(*f, program, pc, data, k.control, kSteps, kResolved);
    run = f->run.data();
    inPlace = f->loopsInPlace;
  } else {
    f->seen = generation;
    run = f->steps.data();
    inPlace = false;  // run again, it is looked up and resolved
  }
again:
  stmtBlock = pc;
  stmt = pc;
  top = values;
  s = run;
  QV_STEP();

constantI:
  (++top)->i = f->integers[arg];
  QV_STEP();
constantR:
  (++top)->r = f->reals[arg];
  QV_STEP();

variableI : {
  const uint16_t entry = fast::scalarEntry(data, arg);
  if (entry == 0) QV_MISS();
  if (fast::word(data + entry + 1) != 2 || !(data[entry] & vflag::kInteger)) QV_MISS();
  (++top)->i = static_cast<int16_t>(fast::word(data + fast::word(data + entry + 3)));
  QV_STEP();
}
variableR : {
  const uint16_t entry = fast::scalarEntry(data, arg);
  if (entry == 0) QV_MISS();
  if (fast::word(data + entry + 1) != 8 || !(data[entry] & vflag::kReal)) QV_MISS();
  std::memcpy(&(++top)->r, data + fast::word(data + entry + 3), 8);
  QV_STEP();
}

  // An element within the bound of a dimensioned array; index -1 and the
  // rest are the opcodes' (they dimension the array or raise the error).
elementI:
elementR:
targetElement : {
  if (top->i == -1) return stmt;
  const uint16_t entry = fast::elementEntry(data, arg, static_cast<int16_t>(top->i));
  if (entry == 0) return stmt;
  if (s[-1].kind == FusedStep::TargetElement) {
    target = entry;
    --top;
    QV_STEP();
  }
  const uint16_t length = fast::word(data + entry + 1);
  const uint8_t* value = data + fast::word(data + entry + 3);
  if (s[-1].kind == FusedStep::ElementI) {
    if (length != 2 || !(data[entry] & vflag::kInteger)) QV_MISS();
    top->i = static_cast<int16_t>(fast::word(value));
  } else {
    if (length != 8 || !(data[entry] & vflag::kReal)) QV_MISS();
    std::memcpy(&top->r, value, 8);
  }
  QV_STEP();
}

  // The resolved forms: the variable's number where it was, of the kind it
  // held; an element of an array dimensioned as it was.
variableIAt:
  (++top)->i = static_cast<int16_t>(fast::word(s[-1].at));
  QV_STEP();
variableRAt:
  std::memcpy(&(++top)->r, s[-1].at, 8);
  QV_STEP();
elementAt:
targetElementAt : {
  const FusedStep& step = s[-1];
  if (static_cast<uint32_t>(top->i) > step.bound) return stmt;
  const uint8_t* entry = step.at + kElementSize * top->i;
  if (step.kind == FusedStep::TargetElement) {
    target = static_cast<uint16_t>(entry - data);
    --top;
    QV_STEP();
  }
  const uint16_t length = fast::word(entry + 1);
  const uint8_t* value = data + fast::word(entry + 3);
  if (step.kind == FusedStep::ElementI) {
    if (length != 2 || !(entry[0] & vflag::kInteger)) QV_MISS();
    top->i = static_cast<int16_t>(fast::word(value));
  } else {
    if (length != 8 || !(entry[0] & vflag::kReal)) QV_MISS();
    std::memcpy(&top->r, value, 8);
  }
  QV_STEP();
}
storeIAt:
  fast::setWord(s[-1].at, static_cast<uint16_t>(top->i));
  QV_STEP();
storeRAt:
  std::memcpy(s[-1].at, &top->r, 8);
  QV_STEP();
  // The compound assignments to a resolved scalar, by operator.
#define QV_UPDATE_I(label, op)                                           \
  label : {                                                              \
    uint8_t* block = s[-1].at;                                           \
    const int32_t n = static_cast<int16_t>(fast::word(block)) op top->i; \
    if (n < INT16_MIN || n > INT16_MAX) QV_MISS();                       \
    fast::setWord(block, static_cast<uint16_t>(n));                      \
    QV_STEP();                                                           \
  }
  QV_UPDATE_I(addToIAt, +)
  QV_UPDATE_I(subtractFromIAt, -)
  QV_UPDATE_I(multiplyIAt, *)
#undef QV_UPDATE_I
#define QV_UPDATE_R(label, op)          \
  label : {                             \
    uint8_t* block = s[-1].at;          \
    double x = 0.0;                     \
    std::memcpy(&x, block, 8);          \
    x = x op top->r;                    \
    if (!std::isfinite(x)) return stmt; \
    std::memcpy(block, &x, 8);          \
    QV_STEP();                          \
  }
  QV_UPDATE_R(addToRAt, +)
  QV_UPDATE_R(subtractFromRAt, -)
  QV_UPDATE_R(multiplyRAt, *)
#undef QV_UPDATE_R
divideRAt : {
  if (top->r == 0.0) return stmt;  // the operator's error
  uint8_t* block = s[-1].at;
  double x = 0.0;
  std::memcpy(&x, block, 8);
  x /= top->r;
  if (!std::isfinite(x)) return stmt;
  std::memcpy(block, &x, 8);
  QV_STEP();
}
nextAt : {
  // The frame resolved is still the newest: the counter stepped where it
  // is, against the step and limit it had. What fails is the plain NEXT's.
  const ResolvedLoop& loop = f->loop;
  if (k.control.forDepth != loop.depth) goto next;
  bool done = false;
  if (loop.kind == ResolvedLoop::Integers) {
    const int32_t sum = static_cast<int16_t>(fast::word(loop.counter)) + loop.stepI;
    if (sum < INT16_MIN || sum > INT16_MAX) goto next;
    fast::setWord(loop.counter, static_cast<uint16_t>(sum));
    done = loop.down ? sum < loop.limitI : sum > loop.limitI;
  } else {
    double x = 0.0;
    std::memcpy(&x, loop.counter, 8);
    x += loop.stepR;
    if (!std::isfinite(x)) goto next;
    std::memcpy(loop.counter, &x, 8);
    done = loop.down ? x < loop.limitR : x > loop.limitR;
  }
  if (done) {
    k.control.forDepth = static_cast<uint16_t>(loop.depth - kForFrameSize);
    pc = static_cast<uint16_t>(pc + f->length);
  } else {
    pc = f->jumpTarget;
  }
  k.control.committedForDepth = k.control.forDepth;
  goto ended;
}

targetVariable:
  target = fast::scalarEntry(data, arg);
  if (target == 0) return stmt;
  QV_STEP();

toRealTop:
  top->r = top->i;
  QV_STEP();
toRealBelow:
  top[-1].r = top[-1].i;
  QV_STEP();

  // Integers: a result beyond 16 bits is a real, another kind.
addI : {
  const int32_t n = top[-1].i + top->i;
  if (n < INT16_MIN || n > INT16_MAX) QV_MISS();
  (--top)->i = n;
  QV_STEP();
}
subtractI : {
  const int32_t n = top[-1].i - top->i;
  if (n < INT16_MIN || n > INT16_MAX) QV_MISS();
  (--top)->i = n;
  QV_STEP();
}
multiplyI : {
  const int32_t n = top[-1].i * top->i;
  if (n < INT16_MIN || n > INT16_MAX) QV_MISS();
  (--top)->i = n;
  QV_STEP();
}
divideI : {
  const int32_t a = top[-1].i, b = top->i;
  if (b == 0 || (a == INT16_MIN && b == -1)) return stmt;  // the operator's error
  if (a % b != 0) QV_MISS();                               // a real quotient
  (--top)->i = a / b;
  QV_STEP();
}
moduloI : {
  NumericValue r;
  if (!quickModulo({true, static_cast<int16_t>(top[-1].i), 0.0},
                   {true, static_cast<int16_t>(top->i), 0.0}, r))
    return stmt;
  if (!r.isInteger) QV_MISS();
  (--top)->i = r.integer;
  QV_STEP();
}

  // Reals: a result beyond the double range, and a division by zero, are
  // the operators' errors.
addR : {
  const double x = top[-1].r + top->r;
  if (!std::isfinite(x)) return stmt;
  (--top)->r = x;
  QV_STEP();
}
subtractR : {
  const double x = top[-1].r - top->r;
  if (!std::isfinite(x)) return stmt;
  (--top)->r = x;
  QV_STEP();
}
multiplyR : {
  const double x = top[-1].r * top->r;
  if (!std::isfinite(x)) return stmt;
  (--top)->r = x;
  QV_STEP();
}
divideR : {
  if (top->r == 0.0) return stmt;
  const double x = top[-1].r / top->r;
  if (!std::isfinite(x)) return stmt;
  (--top)->r = x;
  QV_STEP();
}
moduloR : {
  NumericValue r;
  if (!quickModulo({false, 0, top[-1].r}, {false, 0, top->r}, r)) return stmt;
  (--top)->r = r.real;
  QV_STEP();
}
moduloRI : {
  double x = 0.0;
  if (!realModuloInteger(top[-1].r, top->i, x)) return stmt;
  (--top)->r = x;
  QV_STEP();
}

// The operators on the constant they took in, the left operand on top.
#define QV_INTEGERS_K(label, op)                   \
  label : {                                        \
    const int32_t n = top->i op s[-1].constant;    \
    if (n < INT16_MIN || n > INT16_MAX) QV_MISS(); \
    top->i = n;                                    \
    QV_STEP();                                     \
  }
  QV_INTEGERS_K(addIK, +)
  QV_INTEGERS_K(subtractIK, -)
  QV_INTEGERS_K(multiplyIK, *)
#undef QV_INTEGERS_K
moduloIK : {
  NumericValue r;
  if (!quickModulo({true, static_cast<int16_t>(top->i), 0.0}, {true, s[-1].constant, 0.0}, r))
    return stmt;
  if (!r.isInteger) QV_MISS();
  top->i = r.integer;
  QV_STEP();
}
moduloRIK : {
  double x = 0.0;
  if (!realModuloInteger(top->r, s[-1].constant, x)) return stmt;
  top->r = x;
  QV_STEP();
}
compareIK : {
  const int32_t a = top->i, b = s[-1].constant;
  top->i = holds(arg, (a > b) - (a < b));
  QV_STEP();
}

compareI : {
  const int32_t a = top[-1].i, b = top->i;
  (--top)->i = holds(arg, (a > b) - (a < b));
  QV_STEP();
}
compareR : {
  const double a = top[-1].r, b = top->r;
  (--top)->i = holds(arg, (a > b) - (a < b));
  QV_STEP();
}

squareRoot : {
  const double x = top->r;
  if (!(x >= 0.0)) return stmt;
  const double root = std::sqrt(x);
  if (!std::isfinite(root)) return stmt;
  top->r = root;
  QV_STEP();
}

  // The ends. A store over a block of the same size, as storeInPlace does.
storeI : {
  const uint8_t flags = data[target];
  if (fast::word(data + target + 1) != 2 || (flags & vflag::kNoData)) return stmt;
  fast::setWord(data + fast::word(data + target + 3), static_cast<uint16_t>(top->i));
  data[target] = storedFlags(flags, vflag::kInteger);
  QV_STEP();
}
storeR : {
  const uint8_t flags = data[target];
  if (fast::word(data + target + 1) != 8 || (flags & vflag::kNoData)) return stmt;
  std::memcpy(data + fast::word(data + target + 3), &top->r, 8);
  data[target] = storedFlags(flags, vflag::kReal);
  QV_STEP();
}
updateI : {
  const uint8_t flags = data[target];
  if (fast::word(data + target + 1) != 2 || !(flags & vflag::kInteger)) QV_MISS();
  if (flags & vflag::kNoData) return stmt;
  uint8_t* block = data + fast::word(data + target + 3);
  const int32_t old = static_cast<int16_t>(fast::word(block));
  const auto op = static_cast<Arithmetic>(arg);
  const int32_t n = op == Arithmetic::Add        ? old + top->i
                    : op == Arithmetic::Subtract ? old - top->i
                                                 : old * top->i;
  if (n < INT16_MIN || n > INT16_MAX) QV_MISS();
  fast::setWord(block, static_cast<uint16_t>(n));
  data[target] = storedFlags(flags, vflag::kInteger);
  QV_STEP();
}
updateR : {
  const uint8_t flags = data[target];
  if (fast::word(data + target + 1) != 8 || !(flags & vflag::kReal)) QV_MISS();
  if (flags & vflag::kNoData) return stmt;
  uint8_t* block = data + fast::word(data + target + 3);
  double x = 0.0;
  std::memcpy(&x, block, 8);
  switch (static_cast<Arithmetic>(arg)) {
    case Arithmetic::Add: x += top->r; break;
    case Arithmetic::Subtract: x -= top->r; break;
    case Arithmetic::Multiply: x *= top->r; break;
    default:  // Divide
      if (top->r == 0.0) return stmt;
      x /= top->r;
      break;
  }
  if (!std::isfinite(x)) return stmt;
  std::memcpy(block, &x, 8);
  data[target] = storedFlags(flags, vflag::kReal);
  QV_STEP();
}
jumpI:
  pc = (top->i != 0) == (f->end == opcodeByte(Opcode::JUMP_IF_TRUE))
           ? f->jumpTarget
           : static_cast<uint16_t>(pc + f->length);
  goto ended;
jumpR:
  pc = (top->r != 0.0) == (f->end == opcodeByte(Opcode::JUMP_IF_TRUE))
           ? f->jumpTarget
           : static_cast<uint16_t>(pc + f->length);
  goto ended;
next : {
  uint16_t after = static_cast<uint16_t>(pc + f->length);
  if (!quickNext(k.control, data, f->jumpTarget, after)) return stmt;
  pc = after;
  goto ended;
}
jump:
  pc = f->jumpTarget;
  goto ended;
gosub:
  if (k.control.gosubDepth >= kGosubLimit) return stmt;
  k.control.gosub[k.control.gosubDepth++] = static_cast<uint16_t>(pc + f->length);
  pc = f->jumpTarget;
  goto ended;
returnFromGosub:
  if (k.control.gosubDepth == 0) return stmt;
  pc = k.control.gosub[--k.control.gosubDepth];
  goto ended;
setLine:
  // Set at once: a statement given back to the opcodes sets it again.
  k.interp.currentLine = f->integers[arg];
  QV_STEP();
boundary:
  // Between two statements of a block, as the loop does it.
  stmt = static_cast<uint16_t>(pc + arg);
  k.interp.restartAddress = stmt;
  if (attention.load(std::memory_order_relaxed) != 0) return kAtBoundary + stmt;
  top = values;
  QV_STEP();
finish:
  pc = static_cast<uint16_t>(pc + f->length);
  // An assignment inside a statement: the opcodes after it go on.
  if (f->end == opcodeByte(Opcode::assign)) return pc;
ended:
  // The boundary after it, as the loop does it when there is nothing else to do.
  k.interp.restartAddress = pc;
  if (attention.load(std::memory_order_relaxed) != 0) return kAtBoundary + pc;
  // A loop of one block (its NEXT or jump back to its start) runs it again
  // without looking it up when nothing it stores can reach its own bytes.
  if (pc == stmtBlock && inPlace) goto again;
  // The block after it as found there before in this generation.
  for (FusedStatement::Link& link : f->links) {
    if (link.pc == pc && link.generation == generation) {
      f = link.to;
      goto entered;
    }
  }
  from = f;
  goto statement;

end : {
  const uint8_t code = f->end;
  const NumericValue value = f->valueIsReal
                                 ? NumericValue{false, 0, values[1].r}
                                 : NumericValue{true, static_cast<int16_t>(values[1].i), 0.0};
  NumericValue stored = value, old;
  if (isBasicCompound(code) && !(fast::entryNumber(data, target, old) &&
                                 quickArithmetic(compoundArithmetic(code), old, value, stored)))
    return stmt;
  if (!storeInPlace(data, target, stored)) return stmt;
  QV_STEP();
}
#undef QV_STEP
#undef QV_MISS
}

// Whether the statement boundary has work of the kernel's own: temporaries to
// free, a break or pop-down request, a pending event. Only handlers and the
// boundary itself change these (interrupts arrive inside them), so the engine
// looks again after each of them and keeps its bit of the attention word.
class KernelAttention {
 public:
  explicit KernelAttention(std::atomic<uint32_t>& word) : word_(word) {}
  // The bit is read back rather than remembered: a loop run inside a
  // boundary (a pop-up's program) shares the word.
  void update(const Kernel& k) {
    const bool wanted = k.interp.temporariesInUse | k.interp.breakRequest |
                        k.interp.popDownRequest | k.control.pendingKey | k.control.pendingTimer;
    const bool raised = word_.load(std::memory_order_relaxed) & kAttentionKernel;
    if (wanted == raised) return;
    if (wanted) {
      word_.fetch_or(kAttentionKernel, std::memory_order_relaxed);
    } else {
      word_.fetch_and(~kAttentionKernel, std::memory_order_relaxed);
    }
  }

 private:
  std::atomic<uint32_t>& word_;
};

// A segment the engine reaches through a host pointer must lie below 1 MB
// with room for a record's few bytes past its end.
bool segmentFits(uint16_t segment) {
  return Memory::linear(segment, 0) == (uint32_t{segment} << 4) &&
         (uint32_t{segment} << 4) + 0x10000u + 16 <= Memory::kSize;
}

// The engine's own paths of the opcodes that have one.
enum class FastPath : uint8_t {
  Handler,  // none: the opcode's handler
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Comparison,
  SquareRoot,
  PushDigit,
  PushByte,
  PushInteger,
  PushReal,
  PushVariable,
  PushElement,
  SetLine,
  Assign,
  CompoundAssign,
  Jump,
  JumpIfFalse,
  JumpIfTrue,
  Gosub,
  Return,
  Next,
};

constexpr FastPath fastPathOf(Opcode op) {
  const uint8_t byte = opcodeByte(op);
  if (isComparison(byte)) return FastPath::Comparison;
  if (isDigitPush(byte)) return FastPath::PushDigit;
  if (isBasicCompound(byte)) return FastPath::CompoundAssign;
  switch (op) {
    case Opcode::add: return FastPath::Add;
    case Opcode::subtract: return FastPath::Subtract;
    case Opcode::multiply: return FastPath::Multiply;
    case Opcode::divide: return FastPath::Divide;
    case Opcode::modulo: return FastPath::Modulo;
    case Opcode::squareRoot: return FastPath::SquareRoot;
    case Opcode::pushByte: return FastPath::PushByte;
    case Opcode::pushInteger: return FastPath::PushInteger;
    case Opcode::pushReal: return FastPath::PushReal;
    case Opcode::pushVariable: return FastPath::PushVariable;
    case Opcode::pushElement: return FastPath::PushElement;
    case Opcode::setLine: return FastPath::SetLine;
    case Opcode::assign:
    case Opcode::assignStatement: return FastPath::Assign;
    case Opcode::GOTO: return FastPath::Jump;
    case Opcode::JUMP_IF_FALSE: return FastPath::JumpIfFalse;
    case Opcode::JUMP_IF_TRUE: return FastPath::JumpIfTrue;
    case Opcode::GOSUB: return FastPath::Gosub;
    case Opcode::RETURN: return FastPath::Return;
    case Opcode::NEXT: return FastPath::Next;
    default: return FastPath::Handler;
  }
}

// The fast path of every row of opcodes.def, by opcode.
constexpr FastPath kFastPaths[] = {
#define QV_OP(code, mnemonic, operands, handler, small) fastPathOf(Opcode::mnemonic),
#include "kernel/core/opcodes.def"
#undef QV_OP
};
static_assert(std::size(kFastPaths) == kOpcodeCount);

}  // namespace

bool threadedLoop(Kernel& k) {
  if (!segmentFits(k.programSegment) || !segmentFits(k.dataSegment)) return false;
  const auto& table = dispatchTable(k.edition);

  // The label of each opcode: its fast path, or its handler where the
  // edition lacks it.
  static void* const kPaths[] = {&&handler,
                                 &&add,
                                 &&subtract,
                                 &&multiply,
                                 &&divide,
                                 &&modulo,
                                 &&comparison,
                                 &&squareRoot,
                                 &&pushDigit,
                                 &&pushByte,
                                 &&pushInteger,
                                 &&pushReal,
                                 &&pushVariable,
                                 &&pushElement,
                                 &&setLine,
                                 &&assign,
                                 &&compoundAssign,
                                 &&jump,
                                 &&jumpIfFalse,
                                 &&jumpIfTrue,
                                 &&gosub,
                                 &&returnFromGosub,
                                 &&next};
  static_assert(std::size(kPaths) == static_cast<size_t>(FastPath::Next) + 1);
  void* labels[256];
  for (int i = 0; i < 256; ++i) {
    if (i >= kOpcodeCount) {
      labels[i] = &&badOpcode;
    } else if (k.edition == Edition::Small && kOpcodes[i].missingInSmall) {
      labels[i] = &&handler;
    } else {
      labels[i] = kPaths[static_cast<int>(kFastPaths[i])];
    }
  }

  // One word to test at a statement boundary: the machine's, whose host bit
  // real-time hosts set from their threads, or one of the loop's own.
  std::atomic<uint32_t> ownWord{0};
  std::atomic<uint32_t>& attention = k.machine ? k.machine->attention() : ownWord;
  KernelAttention kernelWork(attention);
  kernelWork.update(k);
  k.interp.decodeCache.prepare(k.programSegment, k.edition == Edition::Small);
  // Anything may have run since the engine last ran.
  k.interp.decodeCache.bump();

  uint8_t* const memory = k.mem.data();
  const uint8_t* program = memory + (uint32_t{k.programSegment} << 4);
  uint8_t* data = memory + (uint32_t{k.dataSegment} << 4);
  uint8_t* const stack = k.stack.bytes.data();
  uint16_t pc = k.interp.pc;
  uint16_t sp = k.stack.sp;
  uint8_t op = 0;
  NumericValue a, b, result;
  uint16_t sizeA = 0, sizeB = 0;

#define QV_NEXT_OPCODE() \
  do {                   \
    op = program[pc++];  \
    goto* labels[op];    \
  } while (0)
// The opcode's own handler, with nothing of the fast path done.
#define QV_HANDLER() goto handler
// The right operand in A, the left one in B, both read with no effect.
#define QV_TWO_NUMBERS()                                                 \
  sizeA = cellNumber(stack, sp, data, a);                                \
  if (sizeA == 0) QV_HANDLER();                                          \
  sizeB = cellNumber(stack, static_cast<uint16_t>(sp - sizeA), data, b); \
  if (sizeB == 0) QV_HANDLER()

  if (!k.interp.running) goto done;
  QV_NEXT_OPCODE();

handler:
  k.interp.pc = pc;
  k.stack.sp = sp;
  table[op](k);
  // A handler may change the variable area or the FOR frames in any way.
  k.interp.decodeCache.bump();
  pc = k.interp.pc;
  sp = k.stack.sp;
  program = memory + (uint32_t{k.programSegment} << 4);
  data = memory + (uint32_t{k.dataSegment} << 4);
  k.interp.decodeCache.prepare(k.programSegment, k.edition == Edition::Small);
  kernelWork.update(k);
  if (k.errorCode != 0) goto error;
  if (isStatement(op)) goto boundary;
  if (!k.interp.running) goto done;
  QV_NEXT_OPCODE();

badOpcode:
  k.errorCode = err::kInternalMemoryCorrupt;
  goto error;

error:
  k.interp.pc = pc;
  k.stack.sp = sp;
  if (!takeErrorPath(k)) return true;
  k.interp.decodeCache.bump();
  kernelWork.update(k);
  pc = k.interp.pc;
  sp = k.stack.sp;
  if (!k.interp.running) goto done;
  QV_NEXT_OPCODE();

boundary:
  k.interp.restartAddress = pc;
  if (attention.load(std::memory_order_relaxed) != 0) {
    k.interp.pc = pc;
    k.stack.sp = sp;
    const bool ok = statementBoundary(k);
    // Temporaries freed, machine code and event handlers run there.
    k.interp.decodeCache.bump();
    kernelWork.update(k);
    if (!ok) {
      pc = k.interp.pc;
      sp = k.stack.sp;
      goto error;
    }
    pc = k.interp.pc;
    sp = k.stack.sp;
    program = memory + (uint32_t{k.programSegment} << 4);
    data = memory + (uint32_t{k.dataSegment} << 4);
    k.interp.decodeCache.prepare(k.programSegment, k.edition == Edition::Small);
  }
  if (!k.interp.running) goto done;
  // A statement starts here: run it as one when its bytes make a numeric
  // statement whose every step is certain.
  if (k.interp.decodeCache.mayHold(pc)) {
    const uint32_t ran = runDecoded(k, program, data, sp, pc, attention);
    pc = static_cast<uint16_t>(ran);
    if (ran & kAtBoundary) goto boundary;
  }
  QV_NEXT_OPCODE();

  // --- Pushes -------------------------------------------------------------
pushDigit:
  if (sp + 3 > kValueStackSize) QV_HANDLER();
  pushNumber(stack, sp, {true, digitOf(op), 0.0});
  QV_NEXT_OPCODE();

pushByte:
  if (sp + 3 > kValueStackSize) QV_HANDLER();
  pushNumber(stack, sp, {true, program[pc], 0.0});
  ++pc;
  QV_NEXT_OPCODE();

pushInteger:
  if (pc > 0xFFFE || sp + 3 > kValueStackSize) QV_HANDLER();
  pushNumber(stack, sp, {true, static_cast<int16_t>(word(program + pc)), 0.0});
  pc = static_cast<uint16_t>(pc + 2);
  QV_NEXT_OPCODE();

pushReal:
  if (pc > 0xFFF8 || sp + 9 > kValueStackSize) QV_HANDLER();
  result.isInteger = false;
  std::memcpy(&result.real, program + pc, 8);
  pushNumber(stack, sp, result);
  pc = static_cast<uint16_t>(pc + 8);
  QV_NEXT_OPCODE();

pushVariable:
  if (sp + 2 > kValueStackSize) QV_HANDLER();
  // Sequences a compiler emits, read ahead in the program area as it is now
  // and run as one when the existing number in the variable makes every step
  // certain: `X, constant, operator` and `X, element of A` (an index).
  if (pc <= 0xFFF0 && sp + 5 <= kValueStackSize) {
    const uint8_t next = program[pc + 1];
    uint16_t length = 0;  // of the constant's instruction
    if (isDigitPush(next)) {
      a = {true, digitOf(next), 0.0};
      length = 1;
    } else if (next == opcodeByte(Opcode::pushByte)) {
      a = {true, program[pc + 2], 0.0};
      length = 2;
    } else if (next == opcodeByte(Opcode::pushInteger)) {
      a = {true, static_cast<int16_t>(word(program + pc + 2)), 0.0};
      length = 3;
    } else if (next == opcodeByte(Opcode::pushElement)) {
      const uint16_t entry = fast::scalarEntry(data, program[pc]);
      if (entry != 0 && fast::entryNumber(data, entry, b) && b.isInteger && b.integer != -1) {
        fast::setWord(stack + sp, static_cast<uint16_t>(b.integer));
        stack[sp + 2] = kIntegerCell;
        stack[sp + 3] = program[pc + 2];
        stack[sp + 4] = kElementCell;
        sp = static_cast<uint16_t>(sp + 5);
        pc = static_cast<uint16_t>(pc + 3);
        QV_NEXT_OPCODE();
      }
    }
    if (length != 0) {
      const uint16_t entry = fast::scalarEntry(data, program[pc]);
      if (entry != 0 && fast::entryNumber(data, entry, b) &&
          fusedOperator(program[pc + 1 + length], b, a, result) && fits(sp, result)) {
        pc = static_cast<uint16_t>(pc + 2 + length);
        goto storeResult;
      }
    }
  }
  stack[sp] = program[pc++];
  stack[sp + 1] = kVariableCell;
  sp = static_cast<uint16_t>(sp + 2);
  QV_NEXT_OPCODE();

pushElement :  // index -> element cell (5 bytes: index, 0x1F, number, type)
{
  sizeA = cellNumber(stack, sp, data, a);
  // Index -1 is the handler's: it reads the element (making the array) to fail.
  if (sizeA == 0 || !a.isInteger || a.integer == -1) QV_HANDLER();
  const uint16_t at = static_cast<uint16_t>(sp - sizeA);
  if (at + 5 > kValueStackSize) QV_HANDLER();
  fast::setWord(stack + at, static_cast<uint16_t>(a.integer));
  stack[at + 2] = kIntegerCell;
  stack[at + 3] = program[pc++];
  stack[at + 4] = kElementCell;
  sp = static_cast<uint16_t>(at + 5);
  QV_NEXT_OPCODE();
}

setLine:
  if (pc > 0xFFFE) QV_HANDLER();
  k.interp.currentLine = static_cast<int16_t>(word(program + pc));
  pc = static_cast<uint16_t>(pc + 2);
  QV_NEXT_OPCODE();

  // --- Operators ----------------------------------------------------------
add:
  QV_TWO_NUMBERS();
  if (!quickArithmetic(Arithmetic::Add, b, a, result)) QV_HANDLER();
  goto pushResult;
subtract:
  QV_TWO_NUMBERS();
  if (!quickArithmetic(Arithmetic::Subtract, b, a, result)) QV_HANDLER();
  goto pushResult;
multiply:
  QV_TWO_NUMBERS();
  if (!quickArithmetic(Arithmetic::Multiply, b, a, result)) QV_HANDLER();
  goto pushResult;
divide:
  QV_TWO_NUMBERS();
  if (!quickArithmetic(Arithmetic::Divide, b, a, result)) QV_HANDLER();
  goto pushResult;
modulo:
  QV_TWO_NUMBERS();
  if (!quickModulo(b, a, result)) QV_HANDLER();
  goto pushResult;

squareRoot : {  // of a number not below 0 (below 0 or NaN: the handler's errors)
  sizeA = cellNumber(stack, sp, data, a);
  if (sizeA == 0) QV_HANDLER();
  const double x = realOf(a);
  if (!(x >= 0.0)) QV_HANDLER();
  result = {false, 0, std::sqrt(x)};
  if (!std::isfinite(result.real)) QV_HANDLER();
  sizeB = 0;
  goto pushResult;
}

comparison:
  QV_TWO_NUMBERS();
  fusedOperator(op, b, a, result);
  goto pushResult;

pushResult:
  sp = static_cast<uint16_t>(sp - sizeA - sizeB);
  if (!fits(sp, result)) {
    sp = static_cast<uint16_t>(sp + sizeA + sizeB);
    QV_HANDLER();
  }
  goto storeResult;

  // An operator's result, whose cell fits at sp, with pc at the next opcode.
  // An assignment, a compound assignment or a conditional jump next takes it
  // at once, as its fast path would take the pushed cell; anything else, or
  // a reference its fast path leaves to the handler, gets the cell.
storeResult : {
  constexpr uint8_t kFirstTaker = opcodeByte(Opcode::assignStatement);
  constexpr uint8_t kLastTaker = opcodeByte(Opcode::JUMP_IF_TRUE);
  static_assert(kFirstTaker + 1 == opcodeByte(Opcode::ADD_ASSIGN) &&
                opcodeByte(Opcode::DIVIDE_ASSIGN) < opcodeByte(Opcode::JUMP_IF_FALSE) &&
                opcodeByte(Opcode::JUMP_IF_FALSE) + 1 == kLastTaker);
  const uint8_t next = program[pc];
  const bool assigns = next == opcodeByte(Opcode::assign);
  if (static_cast<uint8_t>(next - kFirstTaker) > kLastTaker - kFirstTaker && !assigns) {
    pushNumber(stack, sp, result);
    QV_NEXT_OPCODE();
  }
  if (assigns || next <= opcodeByte(Opcode::DIVIDE_ASSIGN)) {
    uint16_t size = 0;
    const uint16_t entry = fast::referenceEntry(stack, sp, data, size);
    if (entry != 0) {
      NumericValue stored = result;
      if ((assigns || next == kFirstTaker ||
           (fast::entryNumber(data, entry, b) &&
            quickArithmetic(compoundArithmetic(next), b, result, stored))) &&
          storeInPlace(data, entry, stored)) {
        sp = static_cast<uint16_t>(sp - size);
        ++pc;
        if (assigns) QV_NEXT_OPCODE();
        goto boundary;
      }
    }
  } else if (next >= opcodeByte(Opcode::JUMP_IF_FALSE) && pc < 0xFFFE) {
    const bool truth = result.isInteger ? result.integer != 0 : result.real != 0.0;
    if (truth == (next == opcodeByte(Opcode::JUMP_IF_TRUE))) {
      pc = word(program + pc + 1);
    } else {
      pc = static_cast<uint16_t>(pc + 3);
    }
    goto boundary;
  }
  pushNumber(stack, sp, result);
  QV_NEXT_OPCODE();
}

  // --- Assignments --------------------------------------------------------
assign : {  // reference, value -> store in place
  sizeA = cellNumber(stack, sp, data, a);
  if (sizeA == 0) QV_HANDLER();
  const auto below = static_cast<uint16_t>(sp - sizeA);
  const uint16_t entry = fast::referenceEntry(stack, below, data, sizeB);
  if (entry == 0 || !storeInPlace(data, entry, a)) QV_HANDLER();
  sp = static_cast<uint16_t>(below - sizeB);
  if (op == opcodeByte(Opcode::assign)) QV_NEXT_OPCODE();
  goto boundary;
}

compoundAssign : {  // reference op= value, stored back in place
  sizeA = cellNumber(stack, sp, data, a);
  if (sizeA == 0) QV_HANDLER();
  const auto below = static_cast<uint16_t>(sp - sizeA);
  const uint16_t entry = fast::referenceEntry(stack, below, data, sizeB);
  if (entry == 0 || !fast::entryNumber(data, entry, b)) QV_HANDLER();
  if (!quickArithmetic(compoundArithmetic(op), b, a, result)) QV_HANDLER();
  if (!storeInPlace(data, entry, result)) QV_HANDLER();
  sp = static_cast<uint16_t>(below - sizeB);
  goto boundary;
}

  // --- Control flow -------------------------------------------------------
jump:
  if (pc > 0xFFFE) QV_HANDLER();
  pc = word(program + pc);
  goto boundary;

jumpIfFalse:
jumpIfTrue : {
  if (pc > 0xFFFE) QV_HANDLER();
  sizeA = cellNumber(stack, sp, data, a);
  if (sizeA == 0) QV_HANDLER();
  const bool truth = a.isInteger ? a.integer != 0 : a.real != 0.0;
  sp = static_cast<uint16_t>(sp - sizeA);
  if (truth == (op == opcodeByte(Opcode::JUMP_IF_TRUE))) {
    pc = word(program + pc);
  } else {
    pc = static_cast<uint16_t>(pc + 2);
  }
  goto boundary;
}

gosub:
  if (pc > 0xFFFE || k.control.gosubDepth >= kGosubLimit) QV_HANDLER();
  k.control.gosub[k.control.gosubDepth++] = static_cast<uint16_t>(pc + 2);
  pc = word(program + pc);
  goto boundary;

returnFromGosub:
  if (k.control.gosubDepth == 0) QV_HANDLER();
  pc = k.control.gosub[--k.control.gosubDepth];
  goto boundary;

next : {
  if (pc > 0xFFFE) QV_HANDLER();
  uint16_t after = static_cast<uint16_t>(pc + 2);
  if (!quickNext(k.control, data, word(program + pc), after)) QV_HANDLER();
  pc = after;
  goto boundary;
}

done:
  k.interp.pc = pc;
  k.stack.sp = sp;
  return true;

#undef QV_NEXT_OPCODE
#undef QV_HANDLER
#undef QV_TWO_NUMBERS
}

#if defined(__clang__)
#pragma clang diagnostic pop
#else
#pragma GCC diagnostic pop
#endif

}  // namespace qv
