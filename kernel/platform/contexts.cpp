#include "kernel/platform/contexts.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace qv {

struct Contexts::Context {
  ContextId id = 0;
  std::string name;
  std::function<void()> body;
  std::thread thread;
  bool started = false;
  bool finished = false;
  bool restart = false;
  ContextId resumer = kHostContext;
  bool hasSuccessor = false;
  ContextId successor = kHostContext;
  // Signalled when the turn passes to this context: only the thread whose
  // turn it is wakes up.
  std::condition_variable turn;
};

Contexts::Contexts() {
  auto host = std::make_unique<Context>();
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
  std::lock_guard lock(mutex_);
  auto c = std::make_unique<Context>();
  c->id = static_cast<ContextId>(contexts_.size());
  c->name = std::move(name);
  c->body = std::move(body);
  contexts_.push_back(std::move(c));
  return contexts_.back()->id;
}

bool Contexts::alive(ContextId id) const {
  std::lock_guard lock(mutex_);
  const Context* c = find(id);
  return c != nullptr && !c->finished;
}

const std::string& Contexts::name(ContextId id) const {
  std::lock_guard lock(mutex_);
  static const std::string none;
  const Context* c = find(id);
  return c != nullptr ? c->name : none;
}

void Contexts::setSuccessor(ContextId next) {
  std::lock_guard lock(mutex_);
  Context* c = find(current_);
  c->hasSuccessor = true;
  c->successor = next;
}

void Contexts::requestRestart(ContextId id) {
  std::lock_guard lock(mutex_);
  if (Context* c = find(id); c != nullptr && id != kHostContext) c->restart = true;
}

// Parks the calling thread until it is `self`'s turn again. The running count
// drops before the wait and rises after it, under the one mutex, so it can
// never exceed 1.
void Contexts::waitTurn(std::unique_lock<std::mutex>& lock, Context* self) {
  --running_;
  self->turn.wait(lock, [&] { return current_ == self->id; });
  ++running_;
  maxRunning_ = std::max(maxRunning_, running_);
  if (self->id == kHostContext) return;
  if (halting_) throw ContextUnwind{};
  if (self->restart) {
    self->restart = false;
    throw ContextUnwind{true};
  }
}

void Contexts::switchTo(ContextId target) {
  std::unique_lock lock(mutex_);
  if (target == current_) return;
  Context* self = find(current_);
  if (halting_ && self->id != kHostContext) {
    // Already ending: a destructor on an unwinding stack must not throw.
    if (std::uncaught_exceptions() > 0) return;
    throw ContextUnwind{};
  }
  Context* t = find(target);
  if (t == nullptr || t->finished) throw std::logic_error("switch to a context that has ended");
  t->resumer = self->id;
  current_ = target;
  if (!t->started) {
    t->started = true;
    t->thread = std::thread(&Contexts::threadMain, this, t);
  }
  t->turn.notify_one();
  waitTurn(lock, self);
}

void Contexts::threadMain(Context* c) {
  bool run;
  {
    std::unique_lock lock(mutex_);
    c->turn.wait(lock, [&] { return current_ == c->id; });
    ++running_;
    maxRunning_ = std::max(maxRunning_, running_);
    run = !halting_;
  }
  std::exception_ptr failure;
  if (run) {
    try {
      c->body();
    } catch (const ContextUnwind&) {
    } catch (...) {
      failure = std::current_exception();
    }
  }
  std::lock_guard lock(mutex_);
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
    n->started = true;
    n->resumer = c->resumer;
    n->thread = std::thread(&Contexts::threadMain, this, n);
  }
  current_ = next;
  --running_;
  find(next)->turn.notify_one();
}

void Contexts::beginHalt() {
  std::lock_guard lock(mutex_);
  halting_ = true;
}

bool Contexts::halting() const {
  std::lock_guard lock(mutex_);
  return halting_;
}

void Contexts::haltAll() {
  std::unique_lock lock(mutex_);
  if (current_ != kHostContext) throw std::logic_error("haltAll outside the host context");
  halting_ = true;
  for (auto& c : contexts_) {
    if (c->id == kHostContext || c->finished) continue;
    if (!c->started) {
      c->finished = true;
      continue;
    }
    // Let it run once more: its switch call throws and its stack unwinds.
    current_ = c->id;
    c->turn.notify_one();
    Context* host = find(kHostContext);
    --running_;
    host->turn.wait(lock, [&] { return current_ == host->id; });
    ++running_;
  }
  std::vector<std::thread> threads;
  for (auto& c : contexts_) {
    if (c->thread.joinable()) threads.push_back(std::move(c->thread));
  }
  lock.unlock();
  for (auto& t : threads) t.join();
}

std::exception_ptr Contexts::takeFailure() {
  std::lock_guard lock(mutex_);
  return std::exchange(failure_, nullptr);
}

}  // namespace qv
