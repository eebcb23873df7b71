// The fast engine where it meets the rest of the machine: an event that
// arrives inside a tight loop of fast paths, and a program that writes into
// its own code before it runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/core/interpreter.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tests/differential/engine_compare.h"
#include "tools/lib/assembler.h"

namespace qv::test {
namespace {

std::vector<uint8_t> bodyOf(const std::string& source) {
  const AsmOutput out = assemble(source, "test");
  EXPECT_TRUE(out.errors.empty()) << (out.errors.empty() ? "" : out.errors.front().text());
  return {out.program.begin() + 6, out.program.end()};
}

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
  Machine machine({}, &host);
  Kernel k(machine.memory());
  k.machine = &machine;
  k.interp.plainDispatch = plain;
  host.kernel = &k;
  captureUserDisplay(k);
  machine.notifyEvents();
  runBody(k, bodyOf(R"(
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
  EXPECT_EQ(k.errorCode, 0);
  std::string row;
  for (int c = 0; c < 80; ++c)
    row.push_back(static_cast<char>(machine.memory().read8(machine.visibleCells() + 160 + 2 * c)));
  return row;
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

// The program POKEs the operand of an instruction it has already run, then
// jumps back to it: the engine reads the program area as it is now.
TEST(EngineEvents, ProgramBytesWrittenByThePokeAreRunAtOnce) {
  const std::string source = R"(
    .var PASS 0
        push PASS, 0
        assignStatement
    again:
        pushByte 17
        PRINT_ITEM
        PRINT_COMMA
        push PASS, 1
        ADD_ASSIGN
        push PASS, 2
        isEqual
        JUMP_IF_TRUE done
        push 8192
        pushInteger OFFSET
        push 99
        POKE
        GOTO again
    done:
        END
  )";
  auto withOffset = [&](int offset) {
    std::string s = source;
    s.replace(s.find("OFFSET"), 6, std::to_string(offset));
    return bodyOf(s);
  };
  // The operand of `pushByte 17`: found in the assembled body.
  const std::vector<uint8_t> probe = withOffset(0);
  int at = -1;
  for (size_t i = 0; i + 2 < probe.size(); ++i)
    if (probe[i] == 0x1E && probe[i + 1] == 17 && probe[i + 2] == 0xCF)
      at = static_cast<int>(i + 1);
  ASSERT_GT(at, 0);
  const std::vector<uint8_t> body = withOffset(at);
  EXPECT_EQ(compareEngines(body), "");
  const EngineRun fast = runOnEngine(body, false, 5000, false);
  std::string row;
  for (int c = 1; c < 20; ++c) row.push_back(static_cast<char>(fast.screen[160 + 2 * c]));
  EXPECT_EQ(row.substr(0, 9), "17     99");
}

}  // namespace
}  // namespace qv::test
