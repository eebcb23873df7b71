/*
 * Checks the life of a runtime error, from its message and report text to its passage through an
 * ON ERROR handler. The table and report tests call the lookup functions directly. The trap tests
 * assemble a small program, run it to its end, then read k.errorCode, k.trap and the variables by
 * slot number, so `.var R 0` is read back with integerOf(0). Errors raised inside a handler, or
 * left without RESUME, must stop the program.
 */
#include "core_fixture.h"

namespace qv::test {
namespace {

// The loop gathers the refused codes in ascending order, so a change to one code's trappability
// shows up as a difference in the list. Codes 14 and 40 have no text and must give an empty
// string.
TEST(ErrorTable, MessagesAndTrappability) {
  EXPECT_EQ(errorMessage(9), "Division by zero");
  EXPECT_EQ(errorMessage(12), "Operation not available in small version");
  EXPECT_EQ(errorMessage(34), "Invalid FMT() conversion");
  EXPECT_EQ(errorMessage(39), "Too many ON KEYs defined");
  EXPECT_EQ(errorMessage(14), "");
  EXPECT_EQ(errorMessage(40), "");
  std::vector<int> untrappable;
  for (int code = 1; code < kErrorCount; ++code)
    if (!isTrappable(static_cast<uint16_t>(code))) untrappable.push_back(code);
  EXPECT_EQ(untrappable, (std::vector<int>{4, 5, 17, 18, 19, 20, 21, 22, 23, 29, 32}));
}

TEST(ErrorReport, Format) {
  // The line and the location are printed independently, and zero leaves either one out. The test
  // is for nonzero, not positive: line -3 still prints " at -3" and location -2 prints " (-2)".
  EXPECT_EQ(errorReportText(9, 120, 7), "\x05\x01\r\nDivision by zero at 120 (7)\r\n");
  EXPECT_EQ(errorReportText(9, 0, 0), "\x05\x01\r\nDivision by zero\r\n");
  EXPECT_EQ(errorReportText(14, 0, 0), "\x05\x01\r\n\r\n");
  EXPECT_EQ(errorReportText(7, -3, 0), "\x05\x01\r\nNon-numeric expression at -3\r\n");
  EXPECT_EQ(errorReportText(7, 0, -2), "\x05\x01\r\nNon-numeric expression (-2)\r\n");
}

class ErrorTrapTest : public CoreTest {};
// Divides by variable D, which starts at 0; the handler sets D to 2 and resumes.
TEST_F(ErrorTrapTest, ResumeRunsTheFailingStatementAgain) {
  run(R"(
    .var R 0
    .var D 1
    .var E 2
    .var L 3
    push D, 0
    assignStatement
    ON_ERROR_GOTO handler
    setLine 50
    push R, 10, D
    divide
    assignStatement
    setLine 60
    END
  handler:
    push E
    errorNumber
    assignStatement
    push L
    errorLine
    assignStatement
    push D, 2
    assignStatement
    RESUME
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 5);
  EXPECT_EQ(integerOf(2), err::kDivisionByZero);
  EXPECT_EQ(integerOf(3), 50);
  // ERR and ERL keep their values after RESUME.
  EXPECT_EQ(k.trap.err, err::kDivisionByZero);
  EXPECT_EQ(k.trap.erl, 50);
  EXPECT_FALSE(k.trap.inHandler);
  EXPECT_EQ(k.interp.currentLine, 60);
}

TEST_F(ErrorTrapTest, ResumeToContinuesAtTheTarget) {
  // RESUME_TO also closes the handler, so the END after `there` stops normally instead of raising
  // "No RESUME".
  run(R"(
    .var A 0
    ON_ERROR_GOTO handler
    push A, 1, 0
    divide
    assignStatement
    END
  handler:
    RESUME_TO there
  there:
    push A, 7
    assignStatement
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 7);
}

TEST_F(ErrorTrapTest, ErrorInsideTheHandlerStopsTheProgram) {
  // The second error goes to k.errorCode, while k.trap.err still holds the division that started
  // the handler.
  run(R"(
    ON_ERROR_GOTO handler
    setLine 10
    push 1, 0
    divide
    END
  handler:
    setLine 20
    push "x", 1
    add
    RESUME
  )");
  EXPECT_EQ(k.errorCode, err::kNonNumeric);
  EXPECT_EQ(k.trap.err, err::kDivisionByZero);
  EXPECT_EQ(k.interp.currentLine, 20);
}

TEST_F(ErrorTrapTest, EndInsideTheHandlerIsNoResume) {
  run("ON_ERROR_GOTO handler\npush 1, 0\ndivide\nEND\nhandler:\nEND");
  EXPECT_EQ(k.errorCode, err::kNoResume);
}

TEST_F(ErrorTrapTest, UntrappableErrorsStopEvenWithAHandler) {
  // RETURN with nothing stacked raises an untrappable error, so the handler is not entered and
  // k.trap.err stays 0.
  run("ON_ERROR_GOTO handler\nRETURN\nhandler:\nRESUME_TO 0");
  EXPECT_EQ(k.errorCode, err::kReturnWithoutGosub);
  EXPECT_EQ(k.trap.err, 0);
  // Naming a new handler inside the running one does not count as a RESUME: the program still
  // stops with "No RESUME".
  run("ON_ERROR_GOTO handler\npush 1, 0\ndivide\nEND\nhandler:\nON_ERROR_GOTO "
      "again\nEND\nagain:\nEND");
  EXPECT_EQ(k.errorCode, err::kNoResume);
}

TEST_F(ErrorTrapTest, ResumeOutsideAHandler) {
  run("RESUME\nEND");
  EXPECT_EQ(k.errorCode, err::kResumeWithoutError);
  run("RESUME_TO 0\nEND");
  EXPECT_EQ(k.errorCode, err::kResumeWithoutError);
}

TEST_F(ErrorTrapTest, WithoutAHandlerTheErrorIsRecordedAndReported) {
  run("ON_ERROR_GOTO 0\nON_ERROR_OFF\nsetLine 120\nsetLocation 7\npush 1, 0\ndivide\nEND");
  EXPECT_EQ(k.errorCode, err::kDivisionByZero);
  EXPECT_EQ(k.trap.err, err::kDivisionByZero);
  EXPECT_EQ(k.trap.erl, 120);
  reportError(k);
  EXPECT_EQ(k.trap.report, "\x05\x01\r\nDivision by zero at 120 (7)\r\n");
}

// An error in the first statement of a FOR body: RESUME runs that statement,
// and a handler that resumes to the FOR statement replaces the loop's frame.
TEST_F(ErrorTrapTest, ResumeRestoresTheForDepth) {
  run(R"(
    .var I 0
    .var D 1
    .var N 2
    push D, 0
    assignStatement
    push N, 0
    assignStatement
    ON_ERROR_GOTO handler
  top:
    FOR I = 1 TO 3
      push N, N, D
      divide
      assignStatement
    NEXT
    END
  handler:
    push D, 1
    assignStatement
    RESUME_TO top
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.control.forDepth, 0);
  EXPECT_EQ(integerOf(2), 0);
  EXPECT_EQ(integerOf(0), 4);
}

// The FOR statement ends in an expression opcode, so no boundary follows it: an
// error in the first body statement resumes at the FOR, whose new frame
// replaces the old one.
TEST_F(ErrorTrapTest, ResumeInTheFirstBodyStatementRerunsTheFor) {
  // P counts completed rounds. The error comes before P is touched and the FOR restarts at 1, so P
  // ends at 3, and N is 6 / 2 = 3.
  run(R"(
    .var I 0
    .var D 1
    .var N 2
    .var P 3
    push D, 0
    assignStatement
    push P, 0
    assignStatement
    ON_ERROR_GOTO handler
    FOR I = 1 TO 3
      push N, 6, D
      divide
      assignStatement
      push P, P, 1
      add
      assignStatement
    NEXT
    END
  handler:
    push D, 2
    assignStatement
    RESUME
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(3), 3);
  EXPECT_EQ(integerOf(2), 3);
  EXPECT_EQ(integerOf(0), 4);
  EXPECT_EQ(k.control.forDepth, 0);  // one frame for the loop, then none
}

TEST_F(ErrorTrapTest, ErrorCutsAHalfBuiltFrame) {
  // The first loop has closed its frame before the second fails on its text limit. Both the live
  // depth and the one saved for RESUME must therefore be 0, with no trace of the unfinished frame.
  run(R"(
    .var I 0
    ON_ERROR_GOTO handler
    FOR I = 1 TO 3
    NEXT
    FOR I = 1 TO "x"
    NEXT
    END
  handler:
    END
  )");
  EXPECT_EQ(k.errorCode, err::kNoResume);
  EXPECT_EQ(k.control.forDepth, 0);
  EXPECT_EQ(k.trap.resumeForDepth, 0);
}

}  // namespace
}  // namespace qv::test
