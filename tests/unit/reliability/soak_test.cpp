// The long run: ten thousand pop-ups by hot key, each with a trapped key and
// a tick (a timer event every fifth), and a synchronous API call from the
// foreground every tenth cycle. At the end the counts are exact, the variable
// heap and the window memory are as after ten cycles, and the foreground's
// screen is as in a run with the same last calls and no pop-ups.
#include <gtest/gtest.h>

#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// Cycles first to last - 1; the API arguments are four digits, so the heap
// of any run ends the same size.
Outcome soak(int first, int last, bool popUps) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = kSoakProgram;
  s.recordFrames = false;
  for (int i = first; i < last; ++i) {
    if (popUps) s.keys += "{HotKey}x";
    s.keys += "{Wait:1}";
    if (i % 10 == 9) s.keys += "APICALL " + std::to_string(10000 + i).substr(1) + "{Enter}";
  }
  return runScenario(s);
}

std::string windowMemory(Outcome& o) {
  const ScreenState& sc = o.kernel->screen;
  std::string bytes(sc.windowMemorySize, '\0');
  o.machine->memory().copyOut(Memory::linear(sc.areaSegment, 4000 + sc.saveSize), bytes.data(),
                              bytes.size());
  return bytes;
}

TEST(Soak, TenThousandPopUpsWithEventsAndCallsLeaveNothingBehind) {
  // The screen shows only the last calls: the quiet run needs only those.
  Outcome quiet = soak(9000, 10000, false);
  Outcome few = soak(0, 10, true);
  Outcome o = soak(0, 10000, true);
  ASSERT_TRUE(o.kernel && few.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "10000");
  EXPECT_EQ(variableText(*o.kernel, 1), "10000");
  EXPECT_EQ(variableText(*o.kernel, 2), "2000");
  EXPECT_EQ(variableText(*o.kernel, 3), "1000");
  EXPECT_EQ(variableText(*o.kernel, 4), "9999");
  EXPECT_EQ(o.kernel->errorCode, 0);
  EXPECT_EQ(o.cells, quiet.cells) << o.dump;
  EXPECT_NE(o.dump.find("AX=4F4B 9999"), std::string::npos) << o.dump;
  EXPECT_EQ(checkVariableArea(*o.kernel), "");
  EXPECT_EQ(o.kernel->vars.heapEnd, few.kernel->vars.heapEnd) << "the string heap grew";
  EXPECT_EQ(o.kernel->vars.recordsEnd, few.kernel->vars.recordsEnd);
  EXPECT_EQ(windowMemory(o), windowMemory(few));
}

}  // namespace
}  // namespace qv::resident_test
