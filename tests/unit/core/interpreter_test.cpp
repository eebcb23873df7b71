/*
 * Drives the interpreter loop with small programs and checks operand decoding, editions,
 * temporaries and the work done between statements. Most tests assemble source text; a few feed
 * raw bytes or start the loop by hand. The event tests first run a program that installs its
 * handlers and ends, then set pending fields in the kernel and enter the loop again, so the event
 * waits at the first boundary.
 */
#include "core_fixture.h"
#include "kernel/core/dispatch.h"

namespace qv::test {
namespace {

class InterpreterTest : public CoreTest {};

TEST_F(InterpreterTest, ProgramOfEndAloneStopsWithoutError) {
  run("END");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_FALSE(k.interp.running);
  EXPECT_TRUE(k.trap.report.empty());
}

TEST_F(InterpreterTest, NoOperationsChangeNothing) {
  // The closing 0x00 is END. None of the six bytes before it may take an operand, or it would
  // swallow the byte that follows; the zero stack pointer shows that they push nothing either.
  const uint8_t body[] = {0x11, 0x25, 0x82, 0x54, 0x2C, 0x31, 0x00};
  runBody(k, body);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.stack.sp, 0);
  EXPECT_EQ(slotOf(k, 0), 0);
}

TEST_F(InterpreterTest, InlineOperandsAreConsumed) {
  // 0x1F's two operand bytes are 0x00 0x00: were they read as opcodes the
  // program would END before storing.
  run(R"(
    .var A 0
    .var B 1
    .var C 2
    .var D 3
    pushVariable A
    pushInteger 0
    assignStatement
    push B
    pushByte 0
    assignStatement
    push C
    pushReal 0.0
    assignStatement
    push D
    push 7
    assignStatement
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 0);
  EXPECT_EQ(integerOf(1), 0);
  EXPECT_EQ(realOf(2), 0.0);
  EXPECT_EQ(integerOf(3), 7);
}

TEST_F(InterpreterTest, OperandEncodingOpcodes) {
  // Slots are named directly as #n here. The operands sit at the edges of their encodings: byte
  // 255 must not turn into -1, and -32768 is the lowest 16-bit integer. Slot 6 is used as an array
  // without a DIM before it.
  run(R"(
    .var A 0
    push #0, 9
    assignStatement
    push #1
    pushByte 255
    assignStatement
    push #2
    pushInteger -32768
    assignStatement
    push #3
    pushReal -2.5
    assignStatement
    push #4
    stringLiteral ""
    assignStatement
    push #5
    stringLiteral "text"
    assignStatement
    push 2
    pushElement 6
    push 44
    assignStatement
    setLine 120
    setLocation -7
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 9);
  EXPECT_EQ(integerOf(1), 255);
  EXPECT_EQ(integerOf(2), -32768);
  EXPECT_EQ(realOf(3), -2.5);
  EXPECT_EQ(value(4).length, 0);
  EXPECT_EQ(textOf(4), "");
  EXPECT_EQ(textOf(5), "text");
  EXPECT_EQ(integerOf(6, 2), 44);
  EXPECT_EQ(k.interp.currentLine, 120);
  EXPECT_EQ(k.interp.locationNumber, -7);
}

TEST_F(InterpreterTest, SystemInformation) {
  // The leading blank of the command tail belongs to the value and must come back unchanged.
  k.config.commandTail = " PROG /X";
  run(R"(
    push #0, 0
    systemInformation
    assignStatement
    push #1, 1
    systemInformation
    assignStatement
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(textOf(0), " PROG /X");
  EXPECT_EQ(integerOf(1), 1);

  // Selectors 0 and 1 are answered above; 2 must raise an error, not return a default.
  run("push 2\nsystemInformation\nEND");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
}

TEST_F(InterpreterTest, LockedProgramReadsZero) {
  // A locked kernel ignores the prompt, so run the body directly.
  const std::vector<uint8_t> file =
      programFile("push #1, 1\nsystemInformation\nassignStatement\nEND");
  // The assembled file starts with six bytes that are not program code, so the copy skips them and
  // the code lands at offset 0 of the program segment. The end offset has to be shortened by the
  // same six.
  k.mem.copyIn(Memory::linear(k.programSegment, 0), file.data() + 6, file.size() - 6);
  k.program.endOffset = static_cast<uint16_t>(file.size() - 6);
  k.config.lockedProgram = 1;
  ASSERT_TRUE(runProgram(k));
  interpreterLoop(k);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(1), 0);
}

TEST_F(InterpreterTest, OpcodeAboveTheTableIsInternalError) {
  const uint8_t body[] = {0xEC};
  runBody(k, body);
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
}

class InterpreterEditions : public BothEditions<CoreTest> {};
QV_BOTH_EDITIONS(InterpreterEditions);

TEST_P(InterpreterEditions, SmallEditionLacksMarkedOpcodesAndTheErrorIsTrappable) {
  // In the small edition absoluteValue raises error 12, which the handler stores in slot 1. In the
  // other edition the handler is not entered and slot 0 receives 3.
  run(R"(
    ON_ERROR_GOTO handler
    push #0, -3
    absoluteValue
    assignStatement
    END
  handler:
    push #1
    errorNumber
    assignStatement
    END
  )");
  if (GetParam() == Edition::Small) {
    EXPECT_EQ(k.trap.err, err::kNotInSmallEdition);
    EXPECT_EQ(integerOf(1), 12);
    // The handler ended in END while trapping: "No RESUME".
    EXPECT_EQ(k.errorCode, err::kNoResume);
  } else {
    EXPECT_EQ(k.errorCode, 0);
    EXPECT_EQ(integerOf(0), 3);
  }
}

TEST_F(InterpreterTest, TemporariesAreFreedAtStatementBoundaries) {
  // 40 literals in 40 statements need only one temporary at a time; 37 in one
  // statement exhaust the 36 temporaries.
  std::string source = ".var A 0\n";
  for (int i = 0; i < 40; ++i) source += "push A, \"x\"\nassignStatement\n";
  run(source + "END");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(textOf(0), "x");

  std::string crowded;
  // These pushes are expression opcodes, so no statement boundary comes between them to free
  // anything, and the 37th literal finds no temporary left.
  for (int i = 0; i < 37; ++i) crowded += "push \"x\"\n";
  run(crowded + "END");
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
}

// Events arise while the program is popped down; here the program defines its
// handlers and ends, then the loop is resumed at offset 3 with events pending.
constexpr std::string_view kEventProgram = R"(
    .var LOG 0
    GOTO setup            ; offsets 0-2
  resume:                 ; offset 3
    GOTO done
  done:
    END
  setup:
    push LOG, 0
    assignStatement
    push "a"
    ON_KEY onkey
    push 5
    ON_TIMER ontimer
    END
  onkey:
    push LOG, LOG, 10
    multiply
    push 1
    add
    assignStatement
    RETURN
  ontimer:
    push LOG, LOG, 10
    multiply
    push 2
    add
    assignStatement
    RETURN
)";

class EventTest : public CoreTest {
 protected:
  // Each handler appends a digit to LOG by computing LOG * 10 + digit, 1 for the key and 2 for the
  // timer. The final number therefore gives the order in which they ran: 12 means key, then timer.
  void SetUp() override {
    run(kEventProgram);
    ASSERT_EQ(k.errorCode, 0);
    ASSERT_EQ(k.control.onKeyCount, 1);
  }
  // The 3 is the offset of the `resume` label, just past the three bytes of the first GOTO, and
  // must follow any change to the start of kEventProgram. END cleared `running`, so it has to be
  // set again before the loop is entered.
  void resume() {
    k.interp.pc = 3;
    k.interp.running = true;
    interpreterLoop(k);
  }
};
TEST_F(EventTest, KeyEventFirstTimerEventAtTheNextBoundary) {
  k.control.pendingKey = 1;
  k.control.pendingTimer = 1;
  k.control.timerCountdown = 0;
  resume();
  EXPECT_EQ(k.errorCode, 0);
  // The timer handler ran inside the key handler, after its first statement.
  EXPECT_EQ(integerOf(0), 12);
  EXPECT_EQ(k.control.pendingKey, 0);
  EXPECT_EQ(k.control.pendingTimer, 0);
  // Set to 0 above, the countdown is back at 5, the interval the program gave to ON TIMER.
  EXPECT_EQ(k.control.timerCountdown, 5u);
  EXPECT_EQ(k.control.gosubDepth, 0);
}

TEST_F(EventTest, AnyKeyEventTakesTheAnyKeyHandler) {
  // The timer handler is borrowed as the any-key handler, so a LOG of 2 shows which path the key
  // took.
  k.control.anyKeyHandler = k.control.timerHandler;
  k.control.pendingKey = kAnyKeyEvent;
  resume();
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 2);
}

TEST_F(EventTest, KeyEventOfARemovedEntryIsDropped) {
  // Key events count from 1, so 2 names a second entry. The event must be cleared as well as
  // ignored, or it would stay pending.
  k.control.pendingKey = 2;  // only one entry is defined
  resume();
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.control.pendingKey, 0);
  EXPECT_EQ(integerOf(0), 0);
}

TEST_F(EventTest, EventWithTwentyReturnsStackedIsTooDeep) {
  // Setting the depth directly stands for twenty nested GOSUBs. Entering a handler stacks a return
  // address too, so the timer event overflows the limit.
  k.control.gosubDepth = kGosubLimit;
  k.control.pendingTimer = 1;
  resume();
  EXPECT_EQ(k.errorCode, err::kGosubTooDeep);
}

TEST_F(EventTest, BreakRequestEndsTheProgramAtTheBoundary) {
  k.interp.breakRequest = 1;
  k.trap.inHandler = true;  // cleared by the break, so END raises no "No RESUME"
  k.control.pendingKey = 1;
  resume();
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.interp.breakRequest, 0);
  EXPECT_EQ(integerOf(0), 0);  // no handler ran
}

TEST_F(EventTest, PopDownRequestCallsTheForegroundAndCarriesOn) {
  int popDowns = 0;
  // The key is recorded during the callback. The resumed code is only a GOTO and an END, so the
  // key has to be noticed after the callback returns and before END stops the loop.
  k.interp.popDown = [&](Kernel& kk) {
    ++popDowns;
    kk.control.pendingKey = 1;  // a trapped key arrived while popped down
  };
  k.interp.popDownRequest = 1;
  resume();
  EXPECT_EQ(popDowns, 1);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 1);
}

}  // namespace
}  // namespace qv::test
