// The fast engine where it meets the rest of the machine: an event that
// arrives inside a tight loop of fast paths, and programs that rewrite their
// own code (by POKE and by machine code) after it ran, then run it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/core/interpreter.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tests/unit/core/engine_programs.h"

namespace qv::test {
namespace {

// A host that takes the safe point of every boundary until, at the n-th, a
// trapped key arrives (as the keyboard interrupt records one); from then on
// only the kernel's own attention brings the boundary work.
class KeyAtBoundary : public HostIo {
 public:
  explicit KeyAtBoundary(int n) : n_(n) {}
  Kernel* kernel = nullptr;
  void safePoint(Machine& m) override {
    if (++count_ == n_) {
      kernel->control.pendingKey = 1;
      return;
    }
    m.notifyEvents();
  }

 private:
  int n_;
  int count_ = 0;
};

// The loop counter the handler saw, and the whole first row, on one engine.
std::string keyInLoop(bool plain, int boundary) {
  KeyAtBoundary host(boundary);
  return secondRowAfter(host, plain, bodyOf(R"(
    .var I 0
    .var N 1
    .var SEEN 2
        push N, 0
        assignStatement
        push "k"
        ON_KEY handler
        KEY_TRAPPING_ON
        FOR I = 1 TO 300
          push N, 1
          ADD_ASSIGN
        NEXT
        push SEEN
        PRINT_ITEM
        PRINT_COMMA
        push N
        PRINT_ITEM
        END
    handler:
        push SEEN
        push I
        assignStatement
        RETURN
  )"));
}

TEST(EngineEvents, AKeyInATightLoopIsTakenAtTheSameStatement) {
  for (const int boundary : {9, 10, 11, 200}) {
    const std::string fast = keyInLoop(false, boundary);
    EXPECT_EQ(fast, keyInLoop(true, boundary)) << "key at boundary " << boundary;
    EXPECT_NE(fast.find("300"), std::string::npos) << fast;
  }
  // Three statements before the loop (FOR has no statement opcode), then
  // ADD_ASSIGN and NEXT in turn: the ninth boundary ends the third NEXT,
  // which has made I 4.
  EXPECT_EQ(keyInLoop(false, 9).substr(1, 2), "4 ");
}

// A loop whose statements the engine runs as one (a variable, a constant, an
// operator and the assignment that takes the result) runs 50 times, then an
// ON GOTO; then the program rewrites one of their bytes, with POKE or with
// machine code, and runs them again: the second pass runs the bytes as they
// are now.
TEST(EngineEvents, ProgramBytesRewrittenAfterTheyRanAreRunAsTheyAreNow) {
  const std::string source = R"(
    .var PASS 0
    .var S 1
    .var I 2
    .var T 3
    .var A 4
    .var B 5
    .var C 6
    .var D 7
        push PASS, 0
        assignStatement
        push S, 1
        assignStatement
        push T, 0
        assignStatement
    again:
        push I
        FOR_VARIABLE
        push 1
        assign
    limit:
        pushByte 50
        FOR_LIMIT
        push 1
        FOR_STEP exit
    body:
        push S
    variable:
        push S
    constant:
        pushByte 17
    operator:
        add
    assignment:
        assignStatement
        push T
        push T
    real:
        pushReal 0.5
        add
        assignStatement
        NEXT body
    exit:
        push 1
    table:
        ON_GOTO shown
    other:
        pushByte 66
        PRINT_ITEM
        PRINT_COMMA
    shown:
        pushByte 17
        PRINT_ITEM
        PRINT_COMMA
        push S
        PRINT_ITEM
        PRINT_COMMA
        push T
        PRINT_ITEM
        PRINT_END_OF_LINE
        push PASS, 1
        ADD_ASSIGN
        push PASS, 2
        isEqual
        JUMP_IF_TRUE done
        WRITE
        GOTO again
    done:
        END
  )";
  // POKE, or a far call into: mov ax,2000h; mov es,ax; mov es:[bx],dl; retf.
  const std::string poke = "push 8192\npushInteger {AT}\npushInteger VALUE\nPOKE";
  const std::string callCode =
      "push A, 0\nassignStatement\npush C, 0\nassignStatement\n"
      "push B\npushInteger {AT}\nassignStatement\npush D\npushInteger VALUE\nassignStatement\n"
      "push \"\\xB8\\x00\\x20\\x8E\\xC0\\x26\\x88\\x17\\xCB\", A, B, C, D\nCALL_CODE";
  struct Case {
    const char* at;      // the byte rewritten
    const char* value;   // its new value
    const char* second;  // what the second pass prints
  };
  const Case cases[] = {
      {"shown+1", "99", "99 1701 50"},          // an operand nothing runs with it
      {"constant+1", "99", "17 5801 50"},       // S = S + 99
      {"operator", "0x02", "17 1 50"},          // S = S - 17
      {"operator", "0x0A", "17 0 50"},          // S = S > 17
      {"assignment", "0x88", "17 -17 50"},      // S -= S + 17
      {"constant", "0x19", "17 1101 50"},       // push 5, then the old operand as nop11
      {"variable+1", "2", "17 67 50"},          // S = I + 17
      {"limit+1", "20", "17 1191 35"},          // 20 rounds
      {"real+8", "0x40", "17 1701 1638425"},    // 0.5 becomes 32768
      {"table+2", "{other}", "66 17 1701 50"},  // ON GOTO's target: its low byte
  };
  for (const std::string& write : {poke, callCode}) {
    const char* by = write == poke ? " by POKE" : " by machine code";
    for (const Case& c : cases) {
      std::string s = source;
      s.replace(s.find("WRITE"), 5, write);
      s.replace(s.find("{AT}"), 4, std::string("{") + c.at + "}");
      s.replace(s.find("VALUE"), 5, c.value);
      EXPECT_EQ(printedOnBothEngines(bodyOf(s)), std::string("17 851 25|") + c.second)
          << c.at << " = " << c.value << by;
    }
  }
}

}  // namespace
}  // namespace qv::test
