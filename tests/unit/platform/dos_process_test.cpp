// Label: threads
#include <gtest/gtest.h>

#include <string>

#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "unit/platform/interrupt_call.h"

namespace qv {
namespace {

// Returns the registers as the call left them. A call that also needs ES, such as the resize
// below, fills its own Registers.
Registers dos(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  return test::callInt(m, 0x21, {.ax = ax, .bx = bx, .dx = dx});
}

TEST(DosProcess, TailInThePspMemoryAndExitCode) {
  Machine m;
  uint16_t shellPsp = m.dos().currentPsp();
  // A request for 0xFFFF paragraphs cannot be met, so it allocates nothing and BX reports the
  // largest free block. Asking again at the end shows whether the memory came back.
  uint16_t free = dos(m, 0x4800, 0xFFFF).bx;
  std::string tail;
  uint16_t childPsp = 0;
  ExecResult res;
  m.run([&] {
    res = m.exec(
        [&](Machine& mm, std::string_view t) {
          childPsp = dos(mm, 0x6200).bx;
          // The tail's length is the byte at 0x80 and its text starts at 0x81. " calc x" has 7
          // characters, so the carriage return, which the length does not count, is at 0x81 + 7 =
          // 0x88.
          uint8_t n = mm.memory().read8(childPsp, 0x80);
          tail.resize(n);
          mm.memory().copyOut(Memory::linear(childPsp, 0x81), tail.data(), n);
          EXPECT_EQ(t, tail);
          EXPECT_EQ(mm.memory().read8(childPsp, static_cast<uint16_t>(0x81 + n)), 0x0D);
          // The program owns all free memory until it shrinks its block.
          EXPECT_TRUE(dos(mm, 0x4800, 0x10).carry());
          Registers r;
          r.ax = 0x4A00;
          r.es = childPsp;
          // 0x100 paragraphs are 4096 bytes. The rest becomes free, so the request that failed
          // above now succeeds.
          r.bx = 0x100;
          mm.interrupt(0x21, r);
          EXPECT_FALSE(r.carry());
          EXPECT_FALSE(dos(mm, 0x4800, 0x10).carry());
          dos(mm, 0x4C03);
          ADD_FAILURE() << "0x4C does not return";
          return 0;
        },
        " calc x", false);
  });
  EXPECT_EQ(tail, " calc x");
  EXPECT_EQ(res.exitCode, 3);
  EXPECT_FALSE(res.resident);
  EXPECT_EQ(m.dos().currentPsp(), shellPsp);
  EXPECT_EQ(dos(m, 0x4800, 0xFFFF).bx, free) << "the process's memory was freed";
  EXPECT_EQ(dos(m, 0x4D00).al(), 3);
}

TEST(DosProcess, StayResidentKeepsMemoryAndCanBeResumed) {
  Machine m;
  uint16_t free = dos(m, 0x4800, 0xFFFF).bx;
  std::string trace;
  ContextId resident = 0;
  ExecResult res;
  m.run([&] {
    res = m.exec(
        [&](Machine& mm, std::string_view) {
          resident = mm.currentContext();
          trace += "start ";
          // Control goes back to the caller of `exec` while this body stays parked inside the
          // call, which is why its context id was saved first.
          dos(mm, 0x3100, 0, 0x40);  // keep 0x40 paragraphs
          trace += "popped-up ";     // continues here when switched to
          // Hands control back without returning, so the resident program stays parked instead of
          // ending.
          mm.switchTo(mm.foregroundContext());
          return 0;
        },
        "", false);
    trace += "shell ";
    m.switchTo(resident);
    trace += "back";
  });
  EXPECT_EQ(trace, "start shell popped-up back");
  EXPECT_TRUE(res.resident);
  // The 0x40 paragraphs kept and one more for their control block make 0x41.
  EXPECT_EQ(dos(m, 0x4800, 0xFFFF).bx, free - 0x41) << "the resident block stays";
}

TEST(DosProcess, PrimaryProcessEndsTheRunWithItsExitCode) {
  Machine m;
  bool shellRan = false;
  ContextId kernel = 0;
  int status = m.run([&] {
    // The last argument, true, makes this the primary process: its exit code 5 becomes the status
    // of the whole run, and the shell waiting in switchTo is not resumed.
    ExecResult r = m.exec(
        [&](Machine& mm, std::string_view) {
          kernel = mm.currentContext();
          uint16_t own = dos(mm, 0x6200).bx;
          dos(mm, 0x3100, 0, 0x40);
          // Function 0x4C ends the process whose PSP is current, so the popped-up program must
          // make its own current first.
          dos(mm, 0x5000, own);
          // Popped up later: unload ends the process and the run.
          dos(mm, 0x4C05);
          return 0;
        },
        "", true);
    EXPECT_TRUE(r.resident);
    shellRan = true;
    m.switchTo(kernel);
    ADD_FAILURE() << "the run has ended";
  });
  EXPECT_TRUE(shellRan);
  EXPECT_EQ(status, 5);
}

TEST(DosProcess, ResidentProgramEndingFromAPopUpRestartsItsStarter) {
  Machine m;
  int prompts = 0;
  ContextId kernel = 0;
  m.run([&] {
    for (;;) {
      try {
        ++prompts;
        // Only the first pass starts the program. When it unloads, the switchTo below throws a
        // restart unwind, the loop comes round and the second pass returns, so `prompts` ends at
        // 2.
        if (prompts == 1) {
          m.exec(
              [&](Machine& mm, std::string_view) {
                kernel = mm.currentContext();
                uint16_t own = dos(mm, 0x6200).bx;
                dos(mm, 0x3100, 0, 0x40);
                dos(mm, 0x5000, own);  // popped up: its own PSP current again
                dos(mm, 0x4C00);
                return 0;
              },
              "", false);
          m.switchTo(kernel);  // "pop-up": the program unloads
          ADD_FAILURE() << "the interrupted shell is not resumed";
        }
        return;
      } catch (const ContextUnwind& u) {
        // Other unwinds must pass through, or the loop would go on prompting while its context is
        // being ended.
        if (!u.restart) throw;
      }
    }
  });
  EXPECT_EQ(prompts, 2);
}

}  // namespace
}  // namespace qv
