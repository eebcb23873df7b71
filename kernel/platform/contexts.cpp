#include "kernel/platform/contexts.h"

#include <cxxabi.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_CONTEXTS_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define QV_CONTEXTS_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_CONTEXTS_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define QV_CONTEXTS_TSAN 1
#endif
#if defined(QV_CONTEXTS_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(QV_CONTEXTS_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

#if !defined(__x86_64__)
#error "the context switch is written for x86-64"
#endif

// The switch: pushes the callee-saved registers and the floating-point control
// words on the current stack, stores the stack pointer in *save, takes `load`
// as the stack pointer and pops the same from there. A new context's stack is
// laid out as if it had switched away at qv_context_start, which calls the
// function in rbx with the argument in r12.
extern "C" void qv_context_jump(void** save, void* load);
extern "C" void qv_context_start();
asm(R"(
  .text
  .p2align 4
  .globl qv_context_jump
  .hidden qv_context_jump
  .type qv_context_jump, @function
qv_context_jump:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size qv_context_jump, .-qv_context_jump

  .p2align 4
  .globl qv_context_start
  .hidden qv_context_start
  .type qv_context_start, @function
qv_context_start:
  .cfi_startproc
  .cfi_undefined rip
  movq %r12, %rdi
  callq *%rbx
  ud2
  .cfi_endproc
  .size qv_context_start, .-qv_context_start
)");

namespace qv {

namespace {

// As large as a thread's default stack; reserved, and backed only where used.
constexpr size_t kStackBytes = 8u << 20;

// The C++ run time keeps the exceptions being handled and the count of those
// in flight per thread (the Itanium ABI's __cxa_eh_globals). Each context has
// its own: a context parked inside a catch block or an unwinding destructor
// must not lend them to the next one.
struct ExceptionGlobals {
  void* caught = nullptr;
  unsigned int uncaught = 0;
};

ExceptionGlobals& threadExceptionGlobals() {
  return *reinterpret_cast<ExceptionGlobals*>(abi::__cxa_get_globals());
}

// Stacks of ended contexts, kept for the next ones: unmapping a stack that was
// used costs a flush of the address translations on every CPU the process ran
// on, which is dearer than the whole switch machinery; the process's end frees
// them at no cost.
std::mutex freeStacksMutex;
std::vector<void*> freeStacks;

void* takeStack(size_t page) {
  {
    std::lock_guard lock(freeStacksMutex);
    if (!freeStacks.empty()) {
      void* base = freeStacks.back();
      freeStacks.pop_back();
      return base;
    }
  }
  void* base = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  if (mprotect(base, page, PROT_NONE) != 0) {
    munmap(base, kStackBytes);
    throw std::bad_alloc();
  }
  return base;
}

void giveStack(void* base) {
#if defined(QV_CONTEXTS_ASAN)
  // The frames of a context that ended without returning leave their guard
  // marks behind: the next context starts on a clean stack.
  __asan_unpoison_memory_region(base, kStackBytes);
#endif
  std::lock_guard lock(freeStacksMutex);
  freeStacks.push_back(base);
}

}  // namespace

struct Contexts::Context {
  Contexts* owner = nullptr;
  ContextId id = 0;
  std::string name;
  std::function<void()> body;
  bool started = false;
  bool finished = false;
  bool restart = false;
  ContextId resumer = kHostContext;
  bool hasSuccessor = false;
  ContextId successor = kHostContext;
  // The saved stack pointer while parked; the stack (null for the host's).
  void* sp = nullptr;
  void* stack = nullptr;
  // The stack's usable part, for the sanitizers (learned at the first switch
  // for the host's).
  const void* bottom = nullptr;
  size_t size = 0;
  ExceptionGlobals exceptions;
  void* fakeStack = nullptr;  // the address sanitizer's, while parked
  void* fiber = nullptr;      // the thread sanitizer's
};

Contexts::Contexts() {
  auto host = std::make_unique<Context>();
  host->owner = this;
  host->name = "host";
  host->started = true;
  contexts_.push_back(std::move(host));
}

Contexts::~Contexts() {
  haltAll();
}

Contexts::Context* Contexts::find(ContextId id) const {
  return id < contexts_.size() ? contexts_[id].get() : nullptr;
}

ContextId Contexts::spawn(std::string name, std::function<void()> body) {
  auto c = std::make_unique<Context>();
  c->owner = this;
  c->id = static_cast<ContextId>(contexts_.size());
  c->name = std::move(name);
  c->body = std::move(body);
  contexts_.push_back(std::move(c));
  return contexts_.back()->id;
}

bool Contexts::alive(ContextId id) const {
  const Context* c = find(id);
  return c != nullptr && !c->finished;
}

const std::string& Contexts::name(ContextId id) const {
  static const std::string none;
  const Context* c = find(id);
  return c != nullptr ? c->name : none;
}

void Contexts::setSuccessor(ContextId next) {
  Context* c = find(current_);
  c->hasSuccessor = true;
  c->successor = next;
}

void Contexts::requestRestart(ContextId id) {
  if (Context* c = find(id); c != nullptr && id != kHostContext) c->restart = true;
}

// A stack with a guard page below it, laid out so that the first switch to it
// enters `entry` with the context.
void Contexts::prepare(Context* c) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* base = takeStack(page);
  c->stack = base;
  c->bottom = static_cast<char*>(base) + page;
  c->size = kStackBytes - page;
  // The frame qv_context_jump pops: control words, r15..r12, rbx, rbp, and the
  // return address; qv_context_start then calls with a 16-byte aligned stack.
  auto* top = reinterpret_cast<uint64_t*>(static_cast<char*>(base) + kStackBytes - 16);
  uint64_t* frame = top - 8;
  uint32_t mxcsr;
  uint16_t fpcw;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(fpcw));
  frame[0] = mxcsr | (static_cast<uint64_t>(fpcw) << 32);
  frame[1] = 0;                                              // r15
  frame[2] = 0;                                              // r14
  frame[3] = 0;                                              // r13
  frame[4] = reinterpret_cast<uint64_t>(c);                  // r12
  frame[5] = reinterpret_cast<uint64_t>(&Contexts::entry);   // rbx
  frame[6] = 0;                                              // rbp: the end of the frame chain
  frame[7] = reinterpret_cast<uint64_t>(&qv_context_start);  // return address
  c->sp = frame;
#if defined(QV_CONTEXTS_TSAN)
  c->fiber = __tsan_create_fiber(0);
#endif
}

void Contexts::freeStack(Context* c) {
  if (c->stack == nullptr) return;
#if defined(QV_CONTEXTS_TSAN)
  __tsan_destroy_fiber(c->fiber);
  c->fiber = nullptr;
#endif
  giveStack(c->stack);
  c->stack = nullptr;
}

// Leaves `from` (the running context, which stays alive) for `to`; returns
// when some context switches back to `from`.
void Contexts::jump(Context* from, Context* to) {
  ExceptionGlobals& eh = threadExceptionGlobals();
  from->exceptions = std::exchange(eh, to->exceptions);
  from_ = from->id;
  --running_;
#if defined(QV_CONTEXTS_TSAN)
  from->fiber = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(to->fiber, 0);
#endif
#if defined(QV_CONTEXTS_ASAN)
  __sanitizer_start_switch_fiber(&from->fakeStack, to->bottom, to->size);
#endif
  qv_context_jump(&from->sp, to->sp);
#if defined(QV_CONTEXTS_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(from->fakeStack, &bottom, &size);
  if (Context* left = find(from_); left->stack == nullptr) {
    left->bottom = bottom;
    left->size = size;
  }
#endif
  arrived();
}

// On the stack just switched to: the count of running contexts, and the stack
// of a context that ended and is no longer needed.
void Contexts::arrived() {
  ++running_;
  maxRunning_ = std::max(maxRunning_, running_);
  if (ended_ != nullptr) freeStack(std::exchange(ended_, nullptr));
}

void Contexts::switchTo(ContextId target) {
  if (target == current_) return;
  Context* self = find(current_);
  if (halting_ && self->id != kHostContext) {
    // Already ending: a destructor on an unwinding stack must not throw.
    if (std::uncaught_exceptions() > 0) return;
    throw ContextUnwind{};
  }
  Context* t = find(target);
  if (t == nullptr || t->finished) throw std::logic_error("switch to a context that has ended");
  if (!t->started) {
    prepare(t);
    t->started = true;
  }
  t->resumer = self->id;
  current_ = target;
  jump(self, t);
  if (self->id == kHostContext) return;
  if (halting_) throw ContextUnwind{};
  if (self->restart) {
    self->restart = false;
    throw ContextUnwind{true};
  }
}

void Contexts::entry(Context* c) {
  c->owner->runBody(c);
}

void Contexts::runBody(Context* c) {
#if defined(QV_CONTEXTS_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
  if (Context* left = find(from_); left->stack == nullptr) {
    left->bottom = bottom;
    left->size = size;
  }
#endif
  arrived();
  Context* next = find(finishBody(c));
  // Nothing on this stack is needed any more: the next context frees it.
  ended_ = c;
  from_ = c->id;
  --running_;
  threadExceptionGlobals() = next->exceptions;
#if defined(QV_CONTEXTS_TSAN)
  __tsan_switch_to_fiber(next->fiber, 0);
#endif
#if defined(QV_CONTEXTS_ASAN)
  __sanitizer_start_switch_fiber(nullptr, next->bottom, next->size);
#endif
  qv_context_jump(&c->sp, next->sp);
  __builtin_unreachable();
}

// Runs the body and picks the context that runs next; every object it makes
// is gone when it returns, as the stack is left for good.
ContextId Contexts::finishBody(Context* c) {
  std::exception_ptr failure;
  if (!halting_) {
    try {
      c->body();
    } catch (const ContextUnwind&) {
    } catch (...) {
      failure = std::current_exception();
    }
  }
  c->finished = true;
  c->body = nullptr;
  if (failure) {
    // An escaped exception ends the run; the host sees it after clean-up.
    if (!failure_) failure_ = failure;
    halting_ = true;
  }
  ContextId next = halting_ ? kHostContext : (c->hasSuccessor ? c->successor : c->resumer);
  Context* n = find(next);
  if (n == nullptr || n->finished) {
    next = kHostContext;
  } else if (!n->started) {
    // A successor that never ran starts now; its own end goes where this
    // context's would have gone.
    try {
      prepare(n);
      n->started = true;
      n->resumer = c->resumer;
    } catch (const std::bad_alloc&) {
      if (!failure_) failure_ = std::current_exception();
      halting_ = true;
      next = kHostContext;
    }
  }
  current_ = next;
  return next;
}

void Contexts::beginHalt() {
  halting_ = true;
}

bool Contexts::halting() const {
  return halting_;
}

void Contexts::haltAll() {
  if (current_ != kHostContext) throw std::logic_error("haltAll outside the host context");
  halting_ = true;
  Context* host = find(kHostContext);
  for (auto& c : contexts_) {
    if (c->id == kHostContext || c->finished) continue;
    if (!c->started) {
      c->finished = true;
      continue;
    }
    // Let it run once more: its switch call throws and its stack unwinds.
    current_ = c->id;
    jump(host, c.get());
  }
  for (auto& c : contexts_) freeStack(c.get());
}

std::exception_ptr Contexts::takeFailure() {
  return std::exchange(failure_, nullptr);
}

}  // namespace qv
