#include "kernel/platform/contexts.h"

#include <cxxabi.h>
#include <sys/mman.h>
#include <unistd.h>
#include <boost/context/fiber.hpp>
#include <boost/context/stack_context.hpp>

#include <algorithm>
#include <memory>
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
// The library's fibers tell neither sanitizer of their switches (only its
// ucontext form, a system call a switch, tells the address sanitizer): the
// switches here do.
#if defined(QV_CONTEXTS_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(QV_CONTEXTS_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace qv {

namespace {

namespace ctx = boost::context;

// As large as a thread's default stack; reserved, and backed only where used.
constexpr size_t kStackBytes = 8u << 20;

size_t pageBytes() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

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

// The stacks of the fibers: a guard page below each, taken from and given back
// to the free stacks above.
struct ReusedStack {
  ctx::stack_context allocate() {
    void* base = nullptr;
    {
      std::lock_guard lock(freeStacksMutex);
      if (!freeStacks.empty()) {
        base = freeStacks.back();
        freeStacks.pop_back();
      }
    }
    if (base == nullptr) {
      base = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
      if (base == MAP_FAILED) throw std::bad_alloc();
      if (mprotect(base, pageBytes(), PROT_NONE) != 0) {
        munmap(base, kStackBytes);
        throw std::bad_alloc();
      }
    }
    ctx::stack_context stack;
    stack.sp = static_cast<char*>(base) + kStackBytes;
    stack.size = kStackBytes - pageBytes();
    return stack;
  }

  void deallocate(ctx::stack_context& stack) noexcept {
    void* base = static_cast<char*>(stack.sp) - kStackBytes;
#if defined(QV_CONTEXTS_ASAN)
    // A context's first frames never return (its stack is left from inside
    // them) and leave their guard marks behind: the next context starts on a
    // clean stack.
    __asan_unpoison_memory_region(base, kStackBytes);
#endif
    std::lock_guard lock(freeStacksMutex);
    freeStacks.push_back(base);
  }
};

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
  // Where the context continues while it is parked (empty while it runs and
  // once it has ended).
  ctx::fiber fiber;
  // The stack's usable part, for the address sanitizer (learned at the first
  // switch for the host's).
  const void* bottom = nullptr;
  size_t size = 0;
  ExceptionGlobals exceptions;
  void* fakeStack = nullptr;  // the address sanitizer's, while parked
  void* tsanFiber = nullptr;  // the thread sanitizer's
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

// What handles the library's fibers: the start of a context's stack and the
// arrival on one.
struct Contexts::Fibers {
  struct Entry {
    Context* c;
    ctx::fiber operator()(ctx::fiber&& resumer) const { return run(c, std::move(resumer)); }
  };
  static ctx::fiber run(Context* c, ctx::fiber&& resumer);
  static void arrived(Contexts& cs, ctx::fiber&& back, const void* bottom, size_t size);
};

// A fiber on a stack of its own (with a guard page below it), run at once to
// its first switch, back here: from then on it is entered only by a switch, as
// every other context is.
void Contexts::prepare(Context* c) {
  ReusedStack stacks;
  ctx::stack_context stack = stacks.allocate();
  c->bottom = static_cast<char*>(stack.sp) - stack.size;
  c->size = stack.size;
  // Making the fiber visits its stack once and comes back; the frame it
  // leaves there is the new fiber's for the sanitizers: the thread sanitizer
  // counts it in that fiber, the address sanitizer keeps it off this stack's
  // frames (told of the visit, then of the stack it is back on).
#if defined(QV_CONTEXTS_TSAN)
  c->tsanFiber = __tsan_create_fiber(0);
  void* self = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(c->tsanFiber, 0);
#endif
#if defined(QV_CONTEXTS_ASAN)
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, c->bottom, c->size);
#endif
  c->fiber = ctx::fiber(std::allocator_arg, ctx::preallocated(stack.sp, stack.size, stack), stacks,
                        Fibers::Entry{c});
#if defined(QV_CONTEXTS_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
  __sanitizer_start_switch_fiber(&fakeStack, bottom, size);
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
#if defined(QV_CONTEXTS_TSAN)
  __tsan_switch_to_fiber(self, 0);
#endif
  Context* maker = find(current_);
  current_ = c->id;
  jump(maker, c);
}

// Leaves `from` (the running context, which stays alive) for `to`; returns
// when some context switches back to `from`. The thread sanitizer's fiber
// changes right before the switch and right after an ended context's, so each
// fiber sees every frame it enters also left.
void Contexts::jump(Context* from, Context* to) {
  ExceptionGlobals& eh = threadExceptionGlobals();
  from->exceptions = std::exchange(eh, to->exceptions);
  from_ = from->id;
  --running_;
#if defined(QV_CONTEXTS_TSAN)
  from->tsanFiber = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
#if defined(QV_CONTEXTS_ASAN)
  __sanitizer_start_switch_fiber(&from->fakeStack, to->bottom, to->size);
#endif
  ctx::fiber back = std::move(to->fiber).resume();
#if defined(QV_CONTEXTS_TSAN)
  // An ended context's last frames return after it has left, in its own
  // fiber: this side changes it.
  if (!back) __tsan_switch_to_fiber(from->tsanFiber, 0);
#endif
#if defined(QV_CONTEXTS_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(from->fakeStack, &bottom, &size);
  Fibers::arrived(*this, std::move(back), bottom, size);
#else
  Fibers::arrived(*this, std::move(back), nullptr, 0);
#endif
}

// On the stack just switched to: `back` is where the context left continues
// (empty when its body ended, its stack then already given back), and
// `bottom` and `size` its stack as the address sanitizer knew it.
void Contexts::Fibers::arrived(Contexts& cs, ctx::fiber&& back, const void* bottom, size_t size) {
  Context* left = cs.find(cs.from_);
  if (left->id == kHostContext && bottom != nullptr) {
    left->bottom = bottom;
    left->size = size;
  }
#if defined(QV_CONTEXTS_TSAN)
  if (!back) __tsan_destroy_fiber(std::exchange(left->tsanFiber, nullptr));
#endif
  left->fiber = std::move(back);
  ++cs.running_;
  cs.maxRunning_ = std::max(cs.maxRunning_, cs.running_);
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

// The whole life of a context on its stack: parked once for its maker, the
// body, then the switch to the context that runs next, made by returning its
// fiber (the library then gives this stack back).
ctx::fiber Contexts::Fibers::run(Context* c, ctx::fiber&& resumer) {
  Contexts& cs = *c->owner;
#if defined(QV_CONTEXTS_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
  arrived(cs, std::move(resumer), bottom, size);
#else
  arrived(cs, std::move(resumer), nullptr, 0);
#endif
  Context* maker = cs.find(cs.from_);
  cs.current_ = maker->id;
  cs.jump(c, maker);
  Context* next = cs.find(cs.finishBody(c));
  cs.from_ = c->id;
  --cs.running_;
  threadExceptionGlobals() = next->exceptions;
#if defined(QV_CONTEXTS_ASAN)
  __sanitizer_start_switch_fiber(nullptr, next->bottom, next->size);
#endif
  return std::move(next->fiber);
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
}

std::exception_ptr Contexts::takeFailure() {
  return std::exchange(failure_, nullptr);
}

}  // namespace qv
