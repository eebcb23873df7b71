// The resident statements and queries run by a program on the headless machine.
// Label: threads
#include <gtest/gtest.h>

#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// Each test fills a Scenario with a command tail, program source by name and sometimes a key
// script. It then hands it to runScenario and judges the Outcome: variables and resident state
// through its kernel, the final display through its cells and dump.
TEST(ResidentStatements, SwitchesAndTheirQueries) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = R"(
.var DEF 0
.var BRK 1
.var LOCK 2
.var CTD 3
    push "\x01z"
    SET_HOT_KEY
    pushVariable DEF
    hotKeyDefinition
    assignStatement
    push 0
    SET_BREAK_ENABLED
    pushVariable BRK
    queryBreakEnabled
    assignStatement
    push 1
    SET_HOT_KEY_LOCK
    pushVariable LOCK
    queryHotKeyLock
    assignStatement
    push 1000
    ON_TIMER tick
    pushVariable CTD
    timerCountdown
    assignStatement
    push "\x03a"
    SET_HOT_KEY
    END
tick:
    RETURN
)";
  Outcome o = runScenario(s);
  ASSERT_TRUE(o.kernel);
  // DEF was stored before the second SET_HOT_KEY, so it cannot tell whether the refused definition
  // left a trace; the resident fields checked below can.
  EXPECT_EQ(variableText(*o.kernel, 0), "\x01z");
  EXPECT_EQ(variableText(*o.kernel, 1), "0");
  EXPECT_EQ(variableText(*o.kernel, 2), "1");
  EXPECT_EQ(variableText(*o.kernel, 3), "1000");
  EXPECT_EQ(o.kernel->resident.hotKeyKind, 1);  // the bad definition changed nothing
  EXPECT_EQ(o.kernel->resident.hotKeyCode, 'z');
  EXPECT_NE(o.dump.find("Invalid operation"), std::string::npos) << o.dump;
}

TEST(ResidentStatements, ReturnPopDownWithoutGosubReportsAndStaysUp) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = "    RETURN_POPDOWN\n    END\n";
  Outcome o = runScenario(s);
  EXPECT_TRUE(showsKernelWindow(o.cells));
  EXPECT_NE(o.dump.find("RETURN without GOSUB"), std::string::npos) << o.dump;
}

TEST(ResidentStatements, ReturnPopDownContinuesAtTheReturnAddress) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = R"(
.var AFTER 0
    GOSUB down
    pushVariable AFTER
    push 7
    assignStatement
    END
down:
    RETURN_POPDOWN
)";
  s.keys = "{Wait:1}";
  Outcome o = runScenario(s);
  // The first run ends while popped down, before the assignment after GOSUB is reached, so AFTER
  // is still empty. The second run changes only the keys: the hot key pops the program up and it
  // goes on behind the GOSUB.
  EXPECT_EQ(variableText(*o.kernel, 0), "");
  EXPECT_FALSE(showsKernelWindow(o.cells));
  s.keys = "{HotKey}";
  o = runScenario(s);
  EXPECT_EQ(variableText(*o.kernel, 0), "7");
}

TEST(ResidentStatements, CharacterHotKeyPopsUpAndIsTakenFromTheBuffer) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = R"(
    push "\x01z"
    SET_HOT_KEY
again:
    POPDOWN
    GOTO again
)";
  s.keys = "abz";
  Outcome o = runScenario(s);
  EXPECT_FALSE(showsKernelWindow(o.cells));  // popped up and straight down again
  // The newline right after "ab" proves that z, the hot key, never reached the DOS prompt, while a
  // and b passed through.
  EXPECT_NE(o.dump.find("C:\\>ab\n"), std::string::npos) << o.dump;
  EXPECT_EQ(o.dump.find("abz"), std::string::npos) << o.dump;
}

}  // namespace
}  // namespace qv::resident_test
