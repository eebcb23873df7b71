// Jumps that land inside a sequence the fast engine runs as one: GOTO, GOSUB,
// ON GOTO tables and RESUME to an instruction in the middle of it, with the
// operands the skipped instructions would have pushed already on the stack;
// and RESUME of a statement whose sequence raised the error.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/core/engine_programs.h"

namespace qv::test {
namespace {

// `sum` is S += I MOD 7 (push S, push I, push 7, modulo, ADD_ASSIGN),
// `elementFromStart` A(I) = J + 3. Each runs from its start between the
// entries into its middle, and all of it twice over.
TEST(EngineReentry, JumpsIntoTheMiddleOfAFusedSequence) {
  const std::string body = R"(
    .var S 0
    .var I 1
    .var T 2
    .var K 3
    .var J 4
    .var A 5
    .var N 6
        push S, 0
        assignStatement
        push I, 12
        assignStatement
        push T, 0
        assignStatement
        push J, 31
        assignStatement
        push A, 20
        DIM
        FOR K = 1 TO 2
          GOSUB sum
          push T
          GOSUB atI              ; T += I MOD 7
          GOSUB sum
          push T
          push 100
          GOSUB atSeven          ; T += 100 MOD 7
          GOSUB viaGoto          ; T += 100 MOD 7
          GOSUB viaGotoModulo    ; T += 100 MOD 9
          GOSUB sum
          push T
          push 1000
          GOSUB atAssignment     ; T += 1000
          GOSUB viaTable         ; T += 20 MOD 7
          GOSUB viaResume        ; T += 50 MOD 7
          push I
          GOSUB atElement        ; A(12) = J + 3
          GOSUB elementFromStart ; A(12) = J + 3
          push 4
          GOSUB atElement        ; A(4) = J + 3
          push 5
          pushElement A
          push 40
          GOSUB atThree          ; A(5) = 40 + 3
          push 6
          pushElement A
          push 50
          push 1
          GOSUB atPlus           ; A(6) = 51
          push J, 10
          ADD_ASSIGN
        NEXT
        push S
        PRINT_ITEM
        PRINT_COMMA
        push T
        PRINT_ITEM
        PRINT_END_OF_LINE
        FOR K = 3 TO 12
          push K
          pushElement A
          PRINT_ITEM
          PRINT_COMMA
        NEXT
        END

    sum:
        push S
    atI:
        push I
    atSeven:
        push 7
    atModulo:
        modulo
    atAssignment:
        ADD_ASSIGN
        RETURN

    elementFromStart:
        push I
    atElement:
        pushElement A
        push J
    atThree:
        push 3
    atPlus:
        add
        assignStatement
        RETURN

    viaGoto:
        push T
        push 100
        GOTO atSeven
    viaGotoModulo:
        push T
        push 100
        push 9
        GOTO atModulo
    viaTable:
        push T
        push 20
        push 3
        ON_GOTO sum, atI, atSeven, atModulo, atAssignment
    viaResume:
        ON_ERROR_GOTO handler
        push N, 1
        push 0
        divide
        assignStatement
        RETURN
    handler:
        ON_ERROR_OFF
        push T
        push 50
        RESUME_TO atSeven
  )";
  // S: 3 x 5 a round. T: 5 + 2 + 2 + 1 + 1000 + 6 + 1 a round. A(4) and A(12):
  // J + 3 of the last round, A(5) 43, A(6) 51; the others, never set, print
  // nothing.
  EXPECT_EQ(printedOnBothEngines(bodyOf(body)), "30 2034|44 43 51 44");
}

// The statements that fail hold sequences run as one, each of which has
// already run without an error: one reads a variable that has become a text,
// the other has had its divisor rewritten to 0. The handler mends the cause
// (the variable, the divisor's byte) and RESUME runs the statement again from
// its start, not the statement before it (C counts the calls of `sum`).
TEST(EngineReentry, ResumeRerunsAFusedSequenceThatRaisedTheError) {
  const std::string body = R"(
    .var S 0
    .var V 1
    .var R 2
    .var K 3
    .var C 4
        push S, 0
        assignStatement
        push R, 0
        assignStatement
        push C, 0
        assignStatement
        ON_ERROR_GOTO handler
        FOR K = 1 TO 3
          push V, 12
          assignStatement
          GOSUB sum              ; S += 12 MOD 7
          GOSUB divided          ; S += 12 MOD 7; later rounds: fails, then 9 MOD 4
          push V, "x"
          assignStatement
          GOSUB sum              ; fails, then S += 9 MOD 7
        NEXT
        push S
        PRINT_ITEM
        PRINT_COMMA
        push R
        PRINT_ITEM
        PRINT_COMMA
        push C
        PRINT_ITEM
        END
    sum:
        push C, 1
        ADD_ASSIGN
        push S
        push V
        push 7
        modulo
        ADD_ASSIGN
        RETURN
    divided:
        push S
        push V
    divisor:
        push 7
        modulo
        ADD_ASSIGN
        push 8192
        pushInteger {divisor}
        push 0x14                ; push0
        POKE
        RETURN
    handler:
        errorNumber
        PRINT_ITEM
        PRINT_COMMA
        push R, 1
        ADD_ASSIGN
        push V, 9
        assignStatement
        errorNumber
        push 9
        isEqual
        JUMP_IF_FALSE again
        push 8192
        pushInteger {divisor}
        push 0x18                ; push4
        POKE
    again:
        RESUME
  )";
  // The first round adds 5 + 5 + 2 (error 7), the others 5 + 1 + 2 (errors 9
  // and 7); five errors in all, six calls of `sum`.
  EXPECT_EQ(printedOnBothEngines(bodyOf(body)), "7 9 7 9 7 28 5 6");
}

// A whole statement entered by a jump above operands a statement before it
// left on the stack, which the one after it takes: N = N + 7 between the
// pushes of T += 40 and its assignment, in a loop.
TEST(EngineReentry, AStatementRunsOverTheOperandsLeftBelowIt) {
  const std::string body = R"(
    .var N 0
    .var T 1
    .var K 2
        push N, 0
        assignStatement
        push T, 0
        assignStatement
        FOR K = 1 TO 30
          push T
          push 40
          GOTO inner
    inner:
          push N
          push N, 7
          add
          assignStatement
          ADD_ASSIGN
        NEXT
        push N
        PRINT_ITEM
        PRINT_COMMA
        push T
        PRINT_ITEM
        END
  )";
  EXPECT_EQ(printedOnBothEngines(bodyOf(body)), "210 1200");
}

}  // namespace
}  // namespace qv::test
