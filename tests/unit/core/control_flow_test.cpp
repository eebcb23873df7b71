/*
 * Runs small assembled programs and checks the control state they leave behind: FOR frames, GOSUB
 * returns, computed jumps, key and timer events, and what RUN, NEW and END reset. Most tests go
 * through the fixture's run() and then read k.errorCode, k.control and the program's variables. A
 * few call a handler, runProgram or interpreterLoop directly, to start from a state prepared by
 * hand. Several runs in one test share the same kernel, so they also show that a failed program
 * does not spoil the next.
 */
#include "core_fixture.h"
#include "kernel/core/dispatch.h"

namespace qv::test {
namespace {

class ControlFlowTest : public CoreTest {
 protected:
  // Runs a FOR loop that counts its passes in variable 1 and returns the count;
  // the control variable is variable 0.
  int loopPasses(std::string_view header, int maxPasses = 100) {
    // The header is spliced in as the FOR statement. Each pass adds 1 to N and leaves for "bail"
    // once N reaches maxPasses, so a loop that never ends returns maxPasses instead of hanging the
    // test.
    run(std::string(R"(
      .var I 0
      .var N 1
      push N, 0
      assignStatement
      )") +
        std::string(header) + R"(
        push N, N, 1
        add
        assignStatement
        push N, )" +
        std::to_string(maxPasses) + R"(
        isLess
        JUMP_IF_FALSE bail
      NEXT
      END
    bail:
      END
    )");
    EXPECT_EQ(k.errorCode, 0);
    return integerOf(1);
  }
};
TEST_F(ControlFlowTest, ForLoopCounts) {
  EXPECT_EQ(loopPasses("FOR I = 1 TO 0"), 0);
  EXPECT_EQ(loopPasses("FOR I = 5 TO 5"), 1);
  // The control variable ends one step past the limit: 5 is run, 6 is not.
  EXPECT_EQ(integerOf(0), 6);
  EXPECT_EQ(loopPasses("FOR I = 1 TO 3 STEP 0"), 100);  // never ends on its own
  EXPECT_EQ(loopPasses("FOR I = 3 TO 1 STEP -1"), 3);
  EXPECT_EQ(integerOf(0), 0);
  // Negative zero counts as a downward step, so starting below the limit gives no pass, whereas a
  // plain 0 loops until the bail-out.
  EXPECT_EQ(loopPasses("FOR I = 1 TO 5 STEP -0.0"), 0);
  EXPECT_EQ(loopPasses("FOR I = 0.5 TO 2"), 2);
  EXPECT_EQ(realOf(0), 2.5);
  EXPECT_EQ(loopPasses("FOR I = 1 TO 2.5"), 2);
  EXPECT_EQ(integerOf(0), 3);
  EXPECT_EQ(loopPasses("FOR I = 1 TO 2 STEP 0.5"), 3);
  EXPECT_EQ(loopPasses("FOR I = \"1\" TO \"3\""), 3);
}

TEST_F(ControlFlowTest, IntegerOverflowInNextTurnsTheVariableReal) {
  // 32760 and 32765 are run; the next value, 32770, does not fit an integer, so it is stored as a
  // real and then ends the loop.
  EXPECT_EQ(loopPasses("FOR I = 32760 TO 32767 STEP 5"), 2);
  EXPECT_EQ(realOf(0), 32770.0);
  // 1e308 + 1e308 exceeds the largest double, so NEXT reports overflow.
  run(".var I 0\nFOR I = 1e308 TO 1.5e308 STEP 1e308\nNEXT\nEND");
  EXPECT_EQ(k.errorCode, err::kOverflow);
  EXPECT_EQ(realOf(0), 1e308);  // the failed step changed nothing
}

// The loop's body is END, so the program stops with the frame built; NEXT is
// then executed alone, with the heap stress switch on so that any allocation
// would move the variable's data.
TEST_F(ControlFlowTest, IntegerNextStepsInPlaceWithoutAllocatingOrStacking) {
  run(".var I 0\nFOR I = 1 TO 3\nEND\nNEXT\nEND");
  ASSERT_EQ(k.errorCode, 0);
  // forDepth counts bytes, not loops: one open loop equals one frame size.
  ASSERT_EQ(k.control.forDepth, kForFrameSize);
  const uint16_t body = 11;  // after the 11 bytes of the FOR statement
  ASSERT_EQ(programByte(k, body + 1), 0xA3);
  const VariableValue before = value(0);
  const uint16_t heapEnd = k.vars.heapEnd;
  k.vars.stressCompaction = true;
  const auto& table = dispatchTable(k.edition);
  for (int expected = 2; expected <= 3; ++expected) {
    // The handler expects pc just behind its opcode byte. END sits at body, NEXT's opcode at body
    // + 1 and its two operand bytes from body + 2.
    k.interp.pc = body + 2;
    table[0xA3](k);
    ASSERT_EQ(k.errorCode, 0);
    EXPECT_EQ(k.interp.pc, body);  // back to the body
    EXPECT_EQ(k.stack.sp, 0);
    EXPECT_EQ(value(0).address, before.address);
    EXPECT_EQ(k.vars.heapEnd, heapEnd);
    EXPECT_EQ(integerOf(0), expected);
  }
  // The third step makes 4, past the limit of 3, so NEXT skips its operand and drops the frame
  // instead of jumping back.
  k.interp.pc = body + 2;
  table[0xA3](k);
  EXPECT_EQ(k.interp.pc, body + 4);  // after NEXT: the loop is done
  EXPECT_EQ(integerOf(0), 4);
  EXPECT_EQ(k.control.forDepth, 0);
  EXPECT_EQ(checkVariableArea(k), "");
}

TEST_F(ControlFlowTest, StringLimitOrStepIsNonNumeric) {
  run(".var I 0\nFOR I = 1 TO \"x\"\nNEXT\nEND");
  EXPECT_EQ(k.errorCode, err::kNonNumeric);
  // The half-built frame must be gone after the error, or later loops would find it.
  EXPECT_EQ(k.control.forDepth, 0);
  run(".var I 0\nFOR I = 1 TO 5 STEP \"x\"\nNEXT\nEND");
  EXPECT_EQ(k.errorCode, err::kNonNumeric);
  EXPECT_EQ(k.control.forDepth, 0);
}

TEST_F(ControlFlowTest, ForPiecesOutOfOrderAreInternalErrors) {
  // In turn: a limit and a step with no variable set, a second FOR_VARIABLE in place of the limit,
  // and a number where FOR_VARIABLE needs a reference.
  for (std::string_view source : {"push 1\nFOR_LIMIT\nEND", "push 1\nFOR_STEP 0\nEND",
                                  "push #0\nFOR_VARIABLE\nFOR_VARIABLE\npush 1\nFOR_LIMIT\nEND",
                                  "push 1\nFOR_VARIABLE\nEND"}) {
    run(source);
    EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt) << source;
    EXPECT_EQ(k.control.forDepth, 0);
  }
}

TEST_F(ControlFlowTest, TwentyNestedLoopsWorkTheTwentyFirstIsTooDeep) {
  // Loops use variables 0 to depth - 1, so the counter in 30 stays clear of them. All run 1 TO 1,
  // so the innermost body is executed once.
  auto nested = [](int depth) {
    std::string source;
    for (int i = 0; i < depth; ++i) source += "FOR #" + std::to_string(i) + " = 1 TO 1\n";
    source += "push #30, #30, 1\nadd\nassignStatement\n";
    for (int i = 0; i < depth; ++i) source += "NEXT\n";
    return "push #30, 0\nassignStatement\n" + source + "END";
  };
  run(nested(20));
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(30), 1);
  EXPECT_EQ(k.control.forDepth, 0);
  run(nested(21));
  EXPECT_EQ(k.errorCode, err::kForNextTooDeep);
}

TEST_F(ControlFlowTest, JumpingBackToTheForReplacesItsFrame) {
  run(R"(
    .var I 0
    .var N 1
    push N, 0
    assignStatement
  again:
    FOR I = 1 TO 10
      push N, N, 1
      add
      assignStatement
      push N, 100
      isLess
      JUMP_IF_TRUE again
    NEXT
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  // N goes from 1 to 99 with a jump back each time. At 100 the loop is left to run its ten passes,
  // which brings N to 109. If each jump left a frame behind, the limit of twenty loops would be
  // exceeded long before.
  EXPECT_EQ(integerOf(1), 109);
  EXPECT_EQ(k.control.forDepth, 0);
}

TEST_F(ControlFlowTest, ExitForAndNextWithoutFrame) {
  run(R"(
    .var I 0
    FOR I = 1 TO 10
      push I, 4
      isEqual
      JUMP_IF_FALSE skip
      EXIT_FOR
    skip:
    NEXT
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  // EXIT_FOR leaves the variable at the value of the pass it interrupts, with no further step.
  EXPECT_EQ(integerOf(0), 4);
  EXPECT_EQ(k.control.forDepth, 0);

  run("NEXT 0\nEND");
  EXPECT_EQ(k.errorCode, err::kNextWithoutFor);
  run("EXIT_FOR 3\nEND");
  EXPECT_EQ(k.errorCode, err::kExitForWithoutFor);
}

TEST_F(ControlFlowTest, GosubReturnAndTheirLimits) {
  run(R"(
    .var A 0
    push A, 1
    assignStatement
    GOSUB sub
    push A, A, 10
    multiply
    assignStatement
    END
  sub:
    push A, A, 2
    add
    assignStatement
    RETURN
  )");
  EXPECT_EQ(k.errorCode, 0);
  // (1 + 2) * 10 = 30; had the multiplication come before the subroutine, the result would be 12.
  EXPECT_EQ(integerOf(0), 30);

  run("RETURN\nEND");
  EXPECT_EQ(k.errorCode, err::kReturnWithoutGosub);
  run("RETURN_TO 0\nEND");
  EXPECT_EQ(k.errorCode, err::kReturnWithoutGosub);

  // Recursion without end: the 21st GOSUB fails.
  run("push #0, 0\nassignStatement\nsub:\npush #0, #0, 1\nadd\nassignStatement\nGOSUB sub\nEND");
  EXPECT_EQ(k.errorCode, err::kGosubTooDeep);
  // Twenty GOSUBs succeed, so the addition runs 21 times before the next GOSUB fails.
  EXPECT_EQ(integerOf(0), 21);
}

TEST_F(ControlFlowTest, ReturnToDropsTheReturnAddress) {
  run(R"(
    .var A 0
    GOSUB sub
    push A, 1
    assignStatement
    END
  sub:
    RETURN_TO there
    END
  there:
    push A, 2
    assignStatement
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  // A would be 1 if execution had gone back behind the GOSUB.
  EXPECT_EQ(integerOf(0), 2);
  EXPECT_EQ(k.control.gosubDepth, 0);
}

TEST_F(ControlFlowTest, ComputedJumpsFallThroughOutsideTheTable) {
  // Each outcome leaves its own mark in A: 1 or 2 for a table entry, 9 for falling through.
  auto onGoto = [&](std::string_view selector, std::string_view opcode) {
    run(std::string(".var A 0\npush A, 0\nassignStatement\npush ") + std::string(selector) + "\n" +
        std::string(opcode) + " one, two\npush A, 9\nassignStatement\nEND\n" +
        "one:\npush A, 1\nassignStatement\nEND\ntwo:\npush A, 2\nassignStatement\nEND");
    EXPECT_EQ(k.errorCode, 0);
    return integerOf(0);
  };
  EXPECT_EQ(onGoto("1", "ON_GOTO"), 1);
  EXPECT_EQ(onGoto("2", "ON_GOTO"), 2);
  EXPECT_EQ(onGoto("2.4", "ON_GOTO"), 2);
  for (std::string_view outside : {"0", "-1", "3", "-32768"})
    EXPECT_EQ(onGoto(outside, "ON_GOTO"), 9);

  run(R"(
    .var A 0
    push A, 0
    assignStatement
    push 2
    ON_GOSUB one, two
    push A, A, 10
    multiply
    assignStatement
    END
  one:
    RETURN
  two:
    push A, 3
    assignStatement
    RETURN
  )");
  EXPECT_EQ(k.errorCode, 0);
  // The subroutine sets 3 and returns behind the table, where it is multiplied by 10.
  EXPECT_EQ(integerOf(0), 30);
}

TEST_F(ControlFlowTest, OnKeyTableLimits) {
  std::string source;
  for (int i = 0; i < 20; ++i)
    source += "push \"" + std::string(1, char('a' + i)) + "\"\nON_KEY 0\n";
  run(source + "END");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.control.onKeyCount, 20);
  run(source + "push \"z\"\nON_KEY 0\nEND");
  EXPECT_EQ(k.errorCode, err::kTooManyOnKeys);
  // Even a key already in the table is refused when all 20 places are taken.
  run(source + "push \"a\"\nON_KEY 0\nEND");  // redefining with a full table
  EXPECT_EQ(k.errorCode, err::kTooManyOnKeys);

  // Redefining "a" adds no entry, and KEY_OFF for the unknown "q" is no error. Three entries
  // remain: c, b and the extended key.
  run(R"(
    push "a"
    ON_KEY 1
    push "b"
    ON_KEY 2
    push "c"
    ON_KEY 3
    push "a"
    ON_KEY 4
    push "a"
    KEY_OFF
    push "q"
    KEY_OFF
    push "\x00\x3B"
    ON_KEY 5
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  ASSERT_EQ(k.control.onKeyCount, 3);
  EXPECT_EQ(k.control.onKey[0].keyCode, 'c');  // the last entry took the removed one's place
  EXPECT_EQ(k.control.onKey[1].keyCode, 'b');
  // Extended keys are packed into one byte from 0x80 up: scan code 0x3B becomes 0x80 + 0x3B - 0x0F
  // = 0xAC.
  EXPECT_EQ(k.control.onKey[2].keyCode, 0x80 + 0x3B - 0x0F);
  EXPECT_EQ(k.control.onKey[2].handler, 5);

  // Refused are texts that are not one key, a plain code from 0x80 up, which would collide with
  // the packed extended keys, and scan codes outside the packable range: 0x0E lies below its
  // start, and 0x8F would need 0x100.
  for (std::string_view bad : {"\"\"", "\"ab\"", "\"\\x80\"", "\"\\x00\\x0E\"", "\"\\x00\\x8F\""}) {
    run("push " + std::string(bad) + "\nON_KEY 0\nEND");
    EXPECT_EQ(k.errorCode, err::kInvalidOperation) << bad;
  }
}

TEST_F(ControlFlowTest, EventSwitchesAndTheRunResetTurnsThemOff) {
  run(R"(
    push 0
    ON_TIMER 7
    ON_ANY_KEY 9
    KEY_TRAPPING_ON
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_TRUE(k.control.timerEvents);
  EXPECT_EQ(k.control.timerHandler, 7);
  EXPECT_EQ(k.control.timerCountdown, 0u);
  EXPECT_TRUE(k.control.anyKeyEvents);
  EXPECT_TRUE(k.control.keyTrapping);
  // This program never switches key trapping off, so its being off shows the reset at the start of
  // a run. TIMER_OFF stops the events but keeps the reload value of 18.
  run("push 18\nON_TIMER 7\nTIMER_OFF\nANY_KEY_OFF\nEND");
  EXPECT_FALSE(k.control.timerEvents);
  EXPECT_EQ(k.control.timerReload, 18u);
  EXPECT_FALSE(k.control.anyKeyEvents);
  EXPECT_FALSE(k.control.keyTrapping);
  run("push -1\nON_TIMER 7\nEND");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
}

TEST_F(ControlFlowTest, RunResetsTheRunStateAndClearsVariables) {
  // GOSUB jumps to the label right behind it and the program ends there, so one return address, an
  // error handler and a timer are left for RUN to clear.
  run(R"(
    .var A 0
    push A, 5
    assignStatement
    ON_ERROR_GOTO 0
    push 3
    ON_TIMER 0
    GOSUB sub
  sub:
    setLine 40
    setLocation 3
    END
  )");
  ASSERT_EQ(k.errorCode, 0);
  ASSERT_EQ(k.control.gosubDepth, 1);
  int closes = 0;
  // Installed after the first run, so that END's closing of files is not counted.
  k.dos.closeAll = [&](Kernel&) { ++closes; };
  ASSERT_TRUE(runProgram(k));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(k.interp.running);
  EXPECT_EQ(k.interp.pc, 0);
  EXPECT_EQ(k.interp.currentLine, 40);  // RUN keeps the current line
  EXPECT_EQ(k.interp.locationNumber, 0);
  EXPECT_FALSE(k.trap.hasHandler);
  EXPECT_EQ(k.control.gosubDepth, 0);
  EXPECT_FALSE(k.control.timerEvents);
  EXPECT_EQ(value(0).length, 0);
  EXPECT_EQ(k.interp.breakEnabled, 1);
}

TEST_F(ControlFlowTest, NewDiscardsProgramAndVariables) {
  run(".var A 0\npush A, 5\nassignStatement\nNEW\npush A, 6\nassignStatement\nEND");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.program.endOffset, 0);
  // Slot 0 means the variable has no storage: the assignment after NEW was not executed.
  EXPECT_EQ(slotOf(k, 0), 0);
  // RUN with no program does nothing.
  ASSERT_TRUE(runProgram(k));
  EXPECT_FALSE(k.interp.running);
}

TEST_F(ControlFlowTest, EndClosesFilesAndClearsTheHotKeyLock) {
  int closes = 0;
  k.dos.closeAll = [&](Kernel&) { ++closes; };
  k.interp.hotKeyLock = 1;
  // The one-byte program is placed by hand, and interpreterLoop entered directly, so that the lock
  // set above is still there when END runs.
  const uint8_t body[] = {0x00};
  k.mem.copyIn(Memory::linear(k.programSegment, 0), body, 1);
  k.program.endOffset = 1;
  k.interp.pc = 0;
  k.interp.running = true;
  interpreterLoop(k);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(k.interp.hotKeyLock, 0);
}

}  // namespace
}  // namespace qv::test
