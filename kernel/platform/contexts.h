// Coroutines of the virtual PC: every context has a stack of its own, and all
// of them run on the thread that created the Contexts object, so exactly one
// runs at any time. A context runs until it switches to another one; it
// continues where it left when some context switches back to it. A switch is
// a change of stack and registers, made by Boost.Context's fibers (no system
// call, no thread hand-off).
//
// Ending: `haltAll` makes every parked context unwind its stack (its switch
// call throws ContextUnwind); a context's stack is given back when its body
// ends, so a run can end from any state without leaking them. Code on a context's stack must let
// ContextUnwind pass (it does not derive from std::exception).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

using ContextId = uint32_t;

// The context of the thread that created the Contexts object (the host, or a
// test body). It exists without a thread of its own.
inline constexpr ContextId kHostContext = 0;

// Thrown inside a context to unwind it. `restart` asks a command interpreter
// to start afresh at its prompt (the program it ran is gone); otherwise the
// context ends.
struct ContextUnwind {
  bool restart = false;
};

class Contexts {
 public:
  Contexts();
  ~Contexts();
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;

  // A new context that will run `body` the first time it is switched to.
  // When the body returns, control passes to the context that last switched
  // to it.
  ContextId spawn(std::string name, std::function<void()> body);

  // Suspends the calling context and runs `target`; returns when some context
  // switches back. Switching to oneself returns at once. Throws ContextUnwind
  // when the context is being ended.
  void switchTo(ContextId target);

  ContextId current() const { return current_; }
  bool alive(ContextId id) const;
  const std::string& name(ContextId id) const;

  // When the calling context's body ends (returns or unwinds), control goes to
  // `next` instead of the context that last switched to it.
  void setSuccessor(ContextId next);

  // Makes `id` unwind with a restart the next time it runs.
  void requestRestart(ContextId id);

  // Unwinds and joins every context other than the host context. Called by
  // the host context only (or by the destructor).
  void haltAll();
  // Marks the run as ending: the calling context then throws ContextUnwind,
  // and control returns to the host context, which calls haltAll.
  void beginHalt();
  bool halting() const;
  // An exception that escaped a context's body (it ended the run), once.
  std::exception_ptr takeFailure();

  // How many contexts ran at the same moment at most (always 1; tests check it).
  int maxRunning() const { return maxRunning_; }

 private:
  struct Context;
  // What handles the context library's fibers (contexts.cpp).
  struct Fibers;
  void prepare(Context* c);
  void jump(Context* from, Context* to);
  ContextId finishBody(Context* c);
  Context* find(ContextId id) const;

  std::vector<std::unique_ptr<Context>> contexts_;
  ContextId current_ = kHostContext;
  // The context that switched last: the one whose stack was left.
  ContextId from_ = kHostContext;
  int running_ = 1;
  int maxRunning_ = 1;
  bool halting_ = false;
  std::exception_ptr failure_;
};

}  // namespace qv
