// Label: threads
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kernel/platform/contexts.h"
#include "kernel/platform/machine.h"

namespace qv {
namespace {

TEST(Contexts, HandOffKeepsEachStackAndNeverRunsTwo) {
  std::string trace;
  int inside = 0;  // plain int: two contexts running at once would break the count
  {
    Contexts cs;
    // Both ids are declared before the bodies and captured by reference because each body names
    // the other. The kernel's body can mention `fg` before it has a value, since spawning does not
    // start a body.
    ContextId fg = 0, kernel = 0;
    auto enter = [&] {
      EXPECT_EQ(inside, 0);
      ++inside;
    };
    auto leave = [&] { --inside; };
    kernel = cs.spawn("kernel", [&] {
      for (int i = 0; i < 3; ++i) {
        enter();
        trace += "k" + std::to_string(i);
        leave();
        cs.switchTo(fg);
      }
    });
    fg = cs.spawn("foreground", [&] {
      for (int local = 0; local < 3; ++local) {
        enter();
        trace += "f" + std::to_string(local);
        leave();
        cs.switchTo(kernel);  // returns here, with `local` intact
      }
      // After "k2" the foreground resumes once more, leaves its loop and gives control to the
      // host. Only then does the host's own switchTo(fg) return.
      cs.switchTo(kHostContext);
    });
    cs.switchTo(fg);
    EXPECT_EQ(trace, "f0k0f1k1f2k2");
    EXPECT_TRUE(cs.alive(kernel)) << "the kernel is parked in its last switch";
    EXPECT_EQ(cs.maxRunning(), 1);
  }  // the destructor unwinds and joins both
}

TEST(Contexts, EndingUnwindsParkedContextsAndRunsTheirDestructors) {
  int destroyed = 0;
  struct Guard {
    int& n;
    ~Guard() { ++n; }
  };
  // Declared after `destroyed`, so it is destroyed first and no context can outlive the counter
  // its guard refers to.
  Contexts cs;
  ContextId a = cs.spawn("a", [&] {
    Guard g{destroyed};
    cs.switchTo(kHostContext);
    ADD_FAILURE() << "an ended context does not continue";
  });
  ContextId never = cs.spawn("never", [&] { ADD_FAILURE() << "never started"; });
  cs.switchTo(a);
  // `a` is unwound from inside its parked switchTo, which runs the guard's destructor and skips
  // the line after the switch. `never` was not started, so it ends without its body running.
  cs.haltAll();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(cs.alive(a));
  EXPECT_FALSE(cs.alive(never));
}

TEST(Contexts, FinishedBodyReturnsToItsResumerOrSuccessor) {
  Contexts cs;
  std::string trace;
  ContextId b = cs.spawn("b", [&] { trace += "b"; });
  ContextId c = 0;
  ContextId a = cs.spawn("a", [&] {
    trace += "a";
    cs.switchTo(b);  // b ends: back here
    trace += "A";
    // `b` had no successor, so its end led back to `a`, which had switched to it. Naming `c` here
    // makes it run when `a` ends, although no code switches to it. `c` already has its id, because
    // `a` first runs after all three are spawned.
    cs.setSuccessor(c);
  });
  c = cs.spawn("c", [&] { trace += "c"; });
  cs.switchTo(a);
  EXPECT_EQ(trace, "abAc");
  EXPECT_FALSE(cs.alive(a));
}

TEST(Contexts, RestartRequestUnwindsTheTarget) {
  Contexts cs;
  int restarts = 0;
  ContextId shell = cs.spawn("shell", [&] {
    for (;;) {
      try {
        cs.switchTo(kHostContext);
      } catch (const ContextUnwind& u) {
        // An unwind without the restart mark means that the context is ending. Swallowing it would
        // keep the loop alive while the owner waits for the body to finish.
        if (!u.restart) throw;
        ++restarts;
        if (restarts == 1) continue;
      }
      cs.switchTo(kHostContext);
    }
  });
  cs.switchTo(shell);
  // The switch in which the shell is parked throws instead of returning. The handler counts one
  // restart and `continue` parks the shell at the first switch again.
  cs.requestRestart(shell);
  cs.switchTo(shell);
  EXPECT_EQ(restarts, 1);
}

TEST(Contexts, EachKeepsTheExceptionItIsHandling) {
  Contexts cs;
  std::string seen;
  ContextId a = cs.spawn("a", [&] {
    try {
      throw std::runtime_error("a's");
    } catch (const std::exception&) {
      cs.switchTo(kHostContext);  // parked inside its handler
      try {
        throw;  // rethrows what this context is handling, not the host's
      } catch (const std::exception& e) {
        seen = e.what();
      }
    }
  });
  cs.switchTo(a);
  try {
    throw std::logic_error("host's");
  } catch (const std::exception&) {
    // The host is inside a handler while `a` is parked in one of its own. A caught exception no
    // longer counts as uncaught, so the expected number is zero.
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    cs.switchTo(a);
    EXPECT_FALSE(cs.alive(a));
    // `a` has rethrown and finished its own exception in the meantime; a bare `throw` here must
    // still find the host's.
    try {
      throw;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "host's");
    }
  }
  EXPECT_EQ(seen, "a's");
}

TEST(Contexts, ManyEndedContextsLeaveTheRunningOnesIntact) {
  // Bodies that end into their resumer, and successors started by an ending
  // body, over and over: their stacks are reused and the host's is untouched.
  Contexts cs;
  int ran = 0;
  // In even rounds `next` is the successor of `first`, so one switch runs both. In odd rounds
  // `first` ends into the host, which starts `next` itself. Both bodies run once a round, so 2000
  // rounds give 4000.
  for (int i = 0; i < 2000; ++i) {
    ContextId next = cs.spawn("next", [&] { ++ran; });
    ContextId first = cs.spawn("first", [&, next] {
      ++ran;
      if (i % 2 == 0) cs.setSuccessor(next);
    });
    cs.switchTo(first);
    if (i % 2 != 0) cs.switchTo(next);
    ASSERT_FALSE(cs.alive(first));
    ASSERT_FALSE(cs.alive(next));
    ASSERT_EQ(cs.current(), kHostContext);
  }
  EXPECT_EQ(ran, 4000);
}

TEST(MachineRun, HaltFromAnyContextEndsTheRunWithItsStatus) {
  Machine m;
  int status = m.run([&] {
    // This context stays suspended in its switch when `deep` halts, so the halt has to end
    // contexts other than its caller, the foreground included.
    ContextId parked = m.spawn("parked", [&] { m.switchTo(m.foregroundContext()); });
    m.switchTo(parked);
    ContextId deep = m.spawn("deep", [&] { m.halt(7); });
    m.switchTo(deep);
    ADD_FAILURE() << "halt does not return";
  });
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(m.halted());
}

TEST(MachineRun, ExceptionInAContextReachesTheHostAfterCleanUp) {
  Machine m;
  // The body throws on its own context, and `run` must raise the same exception type again for its
  // caller.
  EXPECT_THROW(m.run([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

}  // namespace
}  // namespace qv
