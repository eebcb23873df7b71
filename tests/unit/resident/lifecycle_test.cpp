// The prompt, unloading, the handlers in force while active, and a long run
// of pop-ups that must leave no trace from one activation in the next.
// Label: threads
#include <gtest/gtest.h>

#include "kernel/platform/dos.h"
#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// Compares segments only, so it tells that some handler of the kernel is installed, not which one.
// It reads o.kernel, so the scenario must have started a kernel.
bool isKernelVector(const Outcome& o, uint8_t n) {
  return o.machine->vector(n).segment == o.kernel->resident.codeSegment;
}

TEST(Prompt, ReportsErrorsAndIgnoresEmptyLines) {
  Scenario s;
  // Three lines are entered: an empty one, which just brings the next prompt, then "5" and "l",
  // which each fail with an error of their own.
  s.keys = "{HotKey}{Enter}5{Enter}l{Enter}";
  Outcome o = runScenario(s);
  // Screen rows 1 to 8, since row 0 is the window's border. windowRow cuts trailing blanks, so a
  // bare prompt "- " reads as "-". Each error message follows an empty row.
  const char* expected[] = {"-", "- 5", "", "Invalid operation", "- l", "", "Invalid file name",
                            "-"};
  for (int row = 1; row <= 8; ++row)
    EXPECT_EQ(windowRow(o.cells, row), expected[row - 1]) << o.dump;
}

TEST(Prompt, RunsATypedProgramAndRecallsTheLastCommand) {
  Scenario s;
  s.programs["HELLO"] = R"(
    push "hello"
    PRINT_ITEM
    PRINT_END_OF_LINE
    END
)";
  // F3 puts the last command back on the prompt line and Enter runs it again. Row 1 holds the
  // typed command, row 2 its output, row 3 the recalled command and row 4 the second output.
  s.keys = "{HotKey}r hello{Enter}{F3}{Enter}";
  Outcome o = runScenario(s);
  EXPECT_EQ(windowRow(o.cells, 2), "hello") << o.dump;
  EXPECT_EQ(windowRow(o.cells, 3), "- r hello") << o.dump;
  EXPECT_EQ(windowRow(o.cells, 4), "hello") << o.dump;
}

TEST(Unload, KeySequenceAtThePromptEndsTheKernel) {
  Scenario s;
  // "dir" goes to the foreground before the pop-up and must still stand on its line after the
  // kernel has gone; the Alt keys go to the prompt.
  s.keys = "dir{HotKey}{Alt+K}{Alt+I}{Alt+L}{Alt+L}";
  Outcome o = runScenario(s);
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
  EXPECT_NE(o.dump.find("C:\\>dir"), std::string::npos) << o.dump;
  // Unloading must give back both the vectors held all the time while resident and those taken
  // only while the kernel is up.
  for (uint8_t v : {0x08, 0x09, 0x10, 0x13, 0x16, 0x28, 0xC9, 0xF7, 0x1B, 0x1C, 0x24, 0x00})
    EXPECT_FALSE(isKernelVector(o, v)) << int(v);
}

TEST(Unload, StatementEndsTheKernelFromAProgram) {
  Scenario s;
  s.tail = " PROG";
  // The command tail starts the program, so the kernel unloads without a key or a hot key.
  s.programs["PROG"] = "    UNLOAD\n";
  Outcome o = runScenario(s);
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(isKernelVector(o, 0x16));
}

TEST(Active, HandlersInForceOnlyWhileActive) {
  Scenario s;
  s.keys = "{HotKey}";
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  // The script ends with the kernel still up, so the vectors are those of an active kernel.
  for (uint8_t v : {0x08, 0x09, 0x1B, 0x1C, 0x24, 0x00}) EXPECT_TRUE(isKernelVector(o, v)) << v;
  Registers r;
  // The Outcome keeps the machine and the kernel alive, so handlers can be called directly after
  // the run and their effect read from the kernel's state.
  o.machine->interrupt(0x00, r);
  EXPECT_EQ(o.kernel->errorCode, err::kDivisionByZero);
  o.kernel->errorCode = 0;
  // The handler answers Ignore and leaves the error for the kernel to find: DOS code 2 is stored
  // as 102.
  EXPECT_EQ(o.machine->dos().criticalError(0x02, 0, 0), CriticalAnswer::Ignore);
  EXPECT_EQ(o.kernel->resident.criticalErrorCode, 102);
  o.machine->interrupt(0x1B, r);
  EXPECT_EQ(o.kernel->interp.breakRequest, 1);
  EXPECT_FALSE(o.machine->dos().breakChecking());

  // Eight ticks outlast the guard that ignores a hot key soon after a pop-up; with a shorter wait
  // the kernel would stay up and the checks below would fail.
  s.keys = "{HotKey}{Wait:8}{HotKey}";
  o = runScenario(s);
  for (uint8_t v : {0x1B, 0x1C, 0x24, 0x00}) EXPECT_FALSE(isKernelVector(o, v)) << v;
  // 0x08 and 0x09 are in both lists: they belong to the kernel whether it is up or down.
  for (uint8_t v : {0x08, 0x09, 0x10, 0x13, 0x16, 0x28}) EXPECT_TRUE(isKernelVector(o, v)) << v;
}

TEST(Active, BreakAtThePromptReportsBreak) {
  Scenario s;
  s.keys = "{HotKey}ab{Break}";
  Outcome o = runScenario(s);
  EXPECT_NE(o.dump.find("Break"), std::string::npos) << o.dump;
}

// Each cycle: a hot-key pop-up, a trapped key and a tick (a timer event every
// fifth tick).
Outcome soak(int cycles, bool ems, Outcome& quiet) {
  Scenario s;
  s.ems = ems;
  s.tail = " PROG";
  s.programs["PROG"] = kSoakProgram;
  // The same program without keys gives the screen to compare with. Its memory setting is already
  // in place, so both runs differ only in their keys.
  quiet = runScenario(s);
  std::string keys;
  // The program pops down again by itself after each event, so "x" arrives while the kernel is
  // down, where it can be trapped. Being swallowed, it leaves nothing on the foreground's screen.
  for (int i = 0; i < cycles; ++i) keys += "{HotKey}x{Wait:1}";
  s.keys = keys;
  return runScenario(s);
}

TEST(Soak, ThousandPopUpsKeepVariablesAndTheForegroundScreen) {
  Outcome quiet;
  Outcome o = soak(1000, true, quiet);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "1000");
  EXPECT_EQ(variableText(*o.kernel, 1), "1000");
  // ON_TIMER 4 counts 4 to 0 and so fires every fifth tick: 1000 ticks give 200 events.
  EXPECT_EQ(variableText(*o.kernel, 2), "200");
  EXPECT_EQ(o.cells, quiet.cells) << o.dump;
  EXPECT_EQ(o.kernel->errorCode, 0);
}

TEST(Soak, PopUpsWithoutExpandedMemoryKeepVariablesAndTheForegroundScreen) {
  Outcome quiet;
  Outcome o = soak(100, false, quiet);
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "100");
  EXPECT_EQ(variableText(*o.kernel, 1), "100");
  // One tick in each of 100 cycles, an event every fifth: 20.
  EXPECT_EQ(variableText(*o.kernel, 2), "20");
  EXPECT_EQ(o.cells, quiet.cells) << o.dump;
}

}  // namespace
}  // namespace qv::resident_test
