#include "kernel/core/machine_code.h"

#include <x86emu.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kernel/platform/machine.h"
#include "kernel/platform/shared_library.h"

namespace qv {

namespace {

constexpr uint8_t kHalt = 0xF4;
constexpr uint32_t kPage = X86EMU_PAGE_SIZE;

// The emulator's functions, from libx86emu loaded when machine code first
// runs: most runs never call any, and loading and relocating the library cost
// every start-up its share.
struct Emulator {
  decltype(&x86emu_new) make = nullptr;
  decltype(&x86emu_done) done = nullptr;
  decltype(&x86emu_run) run = nullptr;
  decltype(&x86emu_stop) stop = nullptr;
  decltype(&x86emu_set_page) setPage = nullptr;
  decltype(&x86emu_set_memio_handler) setMemoryAccess = nullptr;
  decltype(&x86emu_set_intr_handler) setInterrupts = nullptr;
  decltype(&x86emu_set_seg_register) setSegment = nullptr;
};

const Emulator& emulator() {
  static const Emulator* const loaded = []() -> const Emulator* {
    SharedLibrary library("libx86emu.so.3");
    static Emulator e;
    if (!library.bind("x86emu_new", e.make) || !library.bind("x86emu_done", e.done) ||
        !library.bind("x86emu_run", e.run) || !library.bind("x86emu_stop", e.stop) ||
        !library.bind("x86emu_set_page", e.setPage) ||
        !library.bind("x86emu_set_memio_handler", e.setMemoryAccess) ||
        !library.bind("x86emu_set_intr_handler", e.setInterrupts) ||
        !library.bind("x86emu_set_seg_register", e.setSegment))
      return nullptr;
    library.keep();
    return &e;
  }();
  if (loaded == nullptr) throw std::runtime_error("cannot load the 8086 emulator libx86emu.so.3");
  return *loaded;
}

struct Session {
  Machine* machine = nullptr;
  x86emu_memio_handler_t memory = nullptr;  // the emulator's own memory access
  bool fault = false;
  x86emu_t* emu = nullptr;
  Session* outer = nullptr;  // the run whose service started this one
  int level = 1;             // of the nesting, the outermost run being 1
};

// The runs of guest code nested on each context's stack: guest code calls a
// service, which calls guest code again through a vector (INT 16h, INT 28h
// ...), each level with an emulator and host frames of its own. The newest
// run of each machine's context, on this thread.
thread_local std::map<std::pair<const Machine*, ContextId>, Session*> innermostRuns;

// Stops every run of the nesting that `s` ends, as faulting code: each stops
// once its service returns to it.
void abandonNesting(Session* s) {
  for (; s != nullptr; s = s->outer) {
    s->fault = true;
    if (s->emu != nullptr) emulator().stop(s->emu);
  }
}

// The innermost run while it exists; the one before it again afterwards.
class NestingEntry {
 public:
  NestingEntry(Machine& m, Session& s) : key_(&m, m.currentContext()) {
    Session*& innermost = innermostRuns[key_];
    s.outer = innermost;
    s.level = innermost ? innermost->level + 1 : 1;
    innermost = &s;
  }
  ~NestingEntry() {
    auto it = innermostRuns.find(key_);
    if (it->second->outer) {
      it->second = it->second->outer;
    } else {
      innermostRuns.erase(it);
    }
  }
  NestingEntry(const NestingEntry&) = delete;
  NestingEntry& operator=(const NestingEntry&) = delete;

 private:
  std::pair<const Machine*, ContextId> key_;
};

Session& sessionOf(x86emu_t* emu) {
  return *static_cast<Session*>(emu->_private);
}

unsigned memio(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
  Session& s = sessionOf(emu);
  const unsigned kind = type & ~0xFFu;
  const unsigned size = type & 0xFF;
  if (kind != X86EMU_MEMIO_I && kind != X86EMU_MEMIO_O) return s.memory(emu, addr, val, type);
  IoPorts& ports = s.machine->ports();
  const auto port = static_cast<uint16_t>(addr);
  const unsigned bytes = size == X86EMU_MEMIO_32 ? 4 : size == X86EMU_MEMIO_16 ? 2 : 1;
  if (kind == X86EMU_MEMIO_I) {
    u32 v = 0;
    for (unsigned i = 0; i < bytes; ++i)
      v |= u32{ports.in(static_cast<uint16_t>(port + i))} << (8 * i);
    *val = v;
  } else {
    for (unsigned i = 0; i < bytes; ++i)
      ports.out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(*val >> (8 * i)));
  }
  return 0;
}

Registers registersOf(x86emu_t* emu) {
  Registers r;
  r.ax = emu->x86.R_AX;
  r.bx = emu->x86.R_BX;
  r.cx = emu->x86.R_CX;
  r.dx = emu->x86.R_DX;
  r.si = emu->x86.R_SI;
  r.di = emu->x86.R_DI;
  r.bp = emu->x86.R_BP;
  r.sp = emu->x86.R_SP;
  r.ip = emu->x86.R_IP;
  r.cs = emu->x86.R_CS;
  r.ds = emu->x86.R_DS;
  r.es = emu->x86.R_ES;
  r.ss = emu->x86.R_SS;
  r.flags = static_cast<uint16_t>(emu->x86.R_FLG);
  return r;
}

void setGeneral(x86emu_t* emu, const Registers& r) {
  emu->x86.R_EAX = r.ax;
  emu->x86.R_EBX = r.bx;
  emu->x86.R_ECX = r.cx;
  emu->x86.R_EDX = r.dx;
  emu->x86.R_ESI = r.si;
  emu->x86.R_EDI = r.di;
  emu->x86.R_EBP = r.bp;
  emulator().setSegment(emu, emu->x86.R_DS_SEL, r.ds);
  emulator().setSegment(emu, emu->x86.R_ES_SEL, r.es);
  emu->x86.R_FLG = (emu->x86.R_FLG & ~0xFFFFu) | r.flags | F_ALWAYS_ON;
}

// INT n: a vector with a C++ handler is served by the machine; one that
// holds guest code is left to the emulator, which enters it through the table.
int interruptHandler(x86emu_t* emu, u8 number, unsigned type) {
  Session& s = sessionOf(emu);
  if ((type & 0xFF) != INTR_TYPE_SOFT) {
    s.fault = true;
    emulator().stop(emu);
    return 1;
  }
  Machine& m = *s.machine;
  const FarPtr vector = m.vector(number);
  if (!m.hasHandler(vector)) return 0;
  Registers r = registersOf(emu);
  m.callHandler(vector, r);
  setGeneral(emu, r);
  return 1;
}

struct EmulatorDeleter {
  void operator()(x86emu_t* emu) const { emulator().done(emu); }
};

// An emulator on the machine's memory: the 1 MB, and the 64 KB above it
// wrapping to its start as on an 8086.
std::unique_ptr<x86emu_t, EmulatorDeleter> makeEmulator(Machine& m, Session& s) {
  std::unique_ptr<x86emu_t, EmulatorDeleter> emu(emulator().make(X86EMU_PERM_RWX, 0));
  uint8_t* memory = m.memory().data();
  for (uint32_t at = 0; at < Memory::kSize; at += kPage)
    emulator().setPage(emu.get(), at, memory + at);
  for (uint32_t at = 0; at < 0x10000; at += kPage)
    emulator().setPage(emu.get(), Memory::kSize + at, memory + at);
  emu->_private = &s;
  s.emu = emu.get();
  s.machine = &m;
  s.memory = emulator().setMemoryAccess(emu.get(), memio);
  emulator().setInterrupts(emu.get(), interruptHandler);
  return emu;
}

// Runs from CS:IP until the HLT at `halt`; the outcome. A nested run takes
// its instructions from what the runs around it have left, and they lose
// what it ran.
CodeOutcome runToHalt(x86emu_t* emu, Session& s, FarPtr halt, uint16_t stackAfter,
                      uint64_t budget) {
  if (s.outer != nullptr) {
    const x86emu_t* outer = s.outer->emu;
    budget = std::min(budget, outer->max_instr - std::min(outer->max_instr, outer->x86.R_TSC));
  }
  const uint64_t start = emu->x86.R_TSC;
  emu->max_instr = start + budget;
  emulator().run(emu, X86EMU_RUN_MAX_INSTR);
  for (Session* o = s.outer; o != nullptr; o = o->outer) {
    // At least its current count, so that it stops as runaway at once.
    const uint64_t ran = emu->x86.R_TSC - start;
    o->emu->max_instr = std::max(o->emu->max_instr - std::min(o->emu->max_instr, ran),
                                 std::max<uint64_t>(o->emu->x86.R_TSC, 1));
  }
  if (s.fault) return CodeOutcome::Fault;
  const bool atHalt = emu->x86.R_CS == halt.segment && emu->x86.R_IP == halt.offset + 1u;
  if (!atHalt) return emu->x86.R_TSC >= emu->max_instr ? CodeOutcome::Runaway : CodeOutcome::Fault;
  return emu->x86.R_SP == stackAfter ? CodeOutcome::Returned : CodeOutcome::Fault;
}

// Runs from `entry` with SS:SP at `stack` until the HLT at `halt`; the code's
// registers come back in `r`, except SS:SP and CS:IP, which stay the caller's.
CodeOutcome runFrom(Machine& m, FarPtr entry, FarPtr stack, FarPtr halt, uint16_t stackAfter,
                    Registers& r, uint64_t budget) {
  Session s;
  const NestingEntry nesting(m, s);
  // Past the last level, and under a run already being stopped, nothing runs.
  if (s.level > kMaxCodeNesting || (s.outer != nullptr && s.outer->fault)) {
    abandonNesting(&s);
    return CodeOutcome::Fault;
  }
  auto emu = makeEmulator(m, s);
  setGeneral(emu.get(), r);
  emulator().setSegment(emu.get(), emu->x86.R_SS_SEL, stack.segment);
  emu->x86.R_ESP = stack.offset;
  emulator().setSegment(emu.get(), emu->x86.R_CS_SEL, entry.segment);
  emu->x86.R_EIP = entry.offset;
  const CodeOutcome outcome = runToHalt(emu.get(), s, halt, stackAfter, budget);
  Registers out = registersOf(emu.get());
  out.ss = r.ss;
  out.sp = r.sp;
  out.cs = r.cs;
  out.ip = r.ip;
  r = out;
  return outcome;
}

}  // namespace

CodeOutcome callFarCode(Machine& m, FarPtr entry, FarPtr stack, Registers& r, uint64_t budget) {
  Memory& mem = m.memory();
  // The HLT lies just above the stack, where pushes never reach.
  const FarPtr halt{stack.segment, stack.offset};
  const auto sp = static_cast<uint16_t>(stack.offset - 4);
  mem.write8(Memory::linear(halt), kHalt);
  mem.write16(stack.segment, sp, halt.offset);
  mem.write16(stack.segment, static_cast<uint16_t>(sp + 2), halt.segment);
  return runFrom(m, entry, {stack.segment, sp}, halt, stack.offset, r, budget);
}

bool runInterruptCode(Machine& m, FarPtr at, Registers& r) {
  Memory& mem = m.memory();
  // The caller's stack: flags and a return to a HLT placed below the frame.
  const auto frame = static_cast<uint16_t>(r.sp - 8);
  const FarPtr halt{r.ss, static_cast<uint16_t>(r.sp - 2)};
  mem.write8(Memory::linear(halt), kHalt);
  mem.write16(r.ss, frame, halt.offset);
  mem.write16(r.ss, static_cast<uint16_t>(frame + 2), halt.segment);
  mem.write16(r.ss, static_cast<uint16_t>(frame + 4), r.flags);
  return runFrom(m, at, {r.ss, frame}, halt, static_cast<uint16_t>(frame + 6), r,
                 kCodeInstructionBudget) == CodeOutcome::Returned;
}

}  // namespace qv
