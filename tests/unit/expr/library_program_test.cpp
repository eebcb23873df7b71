// The library inside running programs: the functions and statements reach
// their handlers through the dispatch table of each edition.
#include "kernel/core/dispatch.h"
#include "kernel/core/opcode_info.h"
#include "tests/unit/core/core_fixture.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {
namespace {

// Each test runs once per edition, with GetParam() naming the edition, and read fetches a variable
// after the program has run.
class LibraryProgram : public BothEditions<CoreTest> {
 protected:
  Value read(uint8_t number) { return readBack(k, number); }
  bool small() const { return GetParam() == Edition::Small; }
};

TEST_P(LibraryProgram, FunctionsOfBothEditionsComputeAndStore) {
  // The target variable is pushed first and waits under the operands until assignStatement takes
  // both. NAME grows from "name" over "name-" to "name-12" before upperCase changes it. COUNT gets
  // 2 occurrences plus 7 mod 3 = 1, so 3, and SHOWN gets "3.14" plus three spaces.
  run(R"(
.var PIECE 0
.var NAME 1
.var COUNT 2
.var SHOWN 3
    push PIECE, "ab,,cd", ",", 3
    field
    assignStatement
    push NAME, "name"
    assignStatement
    push NAME, "-"
    append
    push NAME, 12
    append
    push NAME
    upperCase
    push COUNT, "abcabc", "bc"
    countOccurrences
    push 7, 3
    modulo
    add
    assignStatement
    push SHOWN, 3.14159, "L4"
    FMT
    push 3
    spaces
    concatenate
    assignStatement
    END
)");
  ASSERT_EQ(k.errorCode, 0);
  EXPECT_EQ(read(0), S("cd"));
  EXPECT_EQ(read(1), S("NAME-12"));
  EXPECT_EQ(read(2), I(3));
  EXPECT_EQ(read(3), S("3.14   "));
}

TEST_P(LibraryProgram, TheSmallEditionStopsAtAMissingOperation) {
  run(R"(
.var ROOT 0
.var AFTER 1
    push ROOT, 16
    squareRoot
    assignStatement
    push AFTER, 1
    assignStatement
    END
)");
  if (small()) {
    EXPECT_EQ(k.errorCode, err::kNotInSmallEdition);
    EXPECT_EQ(textOf(1), "");  // never reached
  } else {
    ASSERT_EQ(k.errorCode, 0);
    // The root is a real even for the integer operand 16.
    EXPECT_EQ(read(0), R(4));
    EXPECT_EQ(read(1), I(1));
  }
}

TEST_P(LibraryProgram, TheSmallEditionHasOnlyJustificationFormats) {
  run(R"(
.var X 0
    push X, 1234.5, "N2,"
    FMT
    assignStatement
    END
)");
  if (small()) {
    // FMT itself exists in both editions, so the refusal is a conversion error and not the
    // missing-operation error.
    EXPECT_EQ(k.errorCode, err::kInvalidFmtConversion);
  } else {
    ASSERT_EQ(k.errorCode, 0);
    EXPECT_EQ(read(0), S("1,234.50"));
  }
}

// Every operation the small edition leaves out gives error 12 there and
// leaves its operands on the stack.
TEST_P(LibraryProgram, EveryLeftOutOperationRaisesError12) {
  int missing = 0;
  for (const OpcodeInfo& op : kOpcodes) {
    if (!op.missingInSmall) continue;
    ++missing;
    // The previous round left its error code and its operand behind, so both are cleared before
    // the next operation.
    k.errorCode = 0;
    k.stack.clear();
    // One integer takes three bytes of stack, which is why sp must still be 3 after the refusal.
    pushInteger(k, 1);
    // Counting goes on in both editions, but the handlers run only in the small one.
    if (!small()) continue;
    dispatchTable(k.edition)[op.code](k);
    EXPECT_EQ(k.errorCode, err::kNotInSmallEdition) << op.mnemonic;
    EXPECT_EQ(k.stack.sp, 3) << op.mnemonic;
  }
  // The count keeps the loop from passing without testing anything, and it must change together
  // with the opcode table.
  EXPECT_EQ(missing, 24);
}

QV_BOTH_EDITIONS(LibraryProgram);

}  // namespace
}  // namespace qv::test
