// The decoded steps keep where they found their numbers, arrays and FOR
// frame. Each program here runs one such block again after something moved,
// retyped or re-dimensioned what it reads or writes: it must follow the
// variable area and the frames as they are then, exactly as the plain path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/screen/windows.h"
#include "tests/unit/core/engine_programs.h"

namespace qv::test {
namespace {

// Checks that cached locations in the fast engine never outlive a change to the variable area,
// from two sides. In the table of programs the change comes from the program itself: an
// assignment, ERASE, POKE or a heap compaction. Those go through printedOnBothEngines, which first
// compares the two engines and then returns the fast engine's text for comparison with the
// expected output. In the last test the change comes from outside, from a host called at statement
// boundaries, so that program runs once per engine through secondRowAfter and the two screen rows
// are compared.
struct Case {
  // Shown when the output differs, to tell which program of the table failed.
  const char* what;
  const char* source;
  // The screen text as printed() gives it: runs of blanks become one space and rows are joined by
  // "|". An empty text means nothing was printed, as when NEXT fails before the program reaches
  // its PRINT_ITEM.
  const char* prints;
};

// Each runs a block again after the change, entered by a jump or a NEXT.
const Case kCases[] = {
    {"a number stored over a two-byte text retypes it in place", R"(
    .var X 0
    .var J 1
        push J, 0
        assignStatement
    again:
        push X, 7
        assignStatement
        push X, 1
        ADD_ASSIGN
        push X
        PRINT_ITEM
        PRINT_COMMA
        push J, 1
        ADD_ASSIGN
        push J, 3
        isLess
        JUMP_IF_FALSE done
        push X, "a"
        assignStatement
        push X, "b"
        append
        GOTO again
    done:
        END
    )",
     "8 8 8"},
    {"an integer made a real in another block of the loop", R"(
    .var X 0
    .var I 1
    .var J 2
        push X, 0
        assignStatement
        FOR J = 1 TO 3
          FOR I = 1 TO 4
            push X, 3
            ADD_ASSIGN
          NEXT
          push X, 0.5
          ADD_ASSIGN
        NEXT
        push X
        PRINT_ITEM
        END
    )",
     "37.5"},
    {"the counter made a real inside its own loop", R"(
    .var I 0
    .var X 1
        push X, 0
        assignStatement
        FOR I = 1 TO 12
          push X, 1
          ADD_ASSIGN
          push I, 4
          isEqual
          JUMP_IF_FALSE same
          push I, 0.5
          ADD_ASSIGN
    same:
        NEXT
        push X
        PRINT_ITEM
        PRINT_COMMA
        push I
        PRINT_ITEM
        END
    )",
     "11 12.5"},
    {"loops counting down, over integers and over reals", R"(
    .var I 0
    .var R 1
    .var X 2
    .var Y 3
        push X, 0
        assignStatement
        push Y, 0
        assignStatement
        FOR I = 10 TO 1 STEP -1
          push X
          push I
          ADD_ASSIGN
        NEXT
        FOR R = 2.5 TO 0 STEP -0.25
          push Y, 1
          ADD_ASSIGN
        NEXT
        FOR R = 1 TO 2 STEP 0.25
          push Y, 100
          ADD_ASSIGN
        NEXT
        push X
        PRINT_ITEM
        PRINT_COMMA
        push Y
        PRINT_ITEM
        END
    )",
     "55 511"},
    {"an array erased, re-dimensioned smaller, then made again by its first use", R"(
    .var A 0
    .var I 1
    .var J 2
    .var S 3
        push S, 0
        assignStatement
        push A, 6
        DIM
        FOR J = 1 TO 4
          ON_ERROR_GOTO tooFar
          FOR I = 0 TO 6
            push I
            pushElement A
            push I, J
            multiply
            assignStatement
            push S
            push I
            pushElement A
            ADD_ASSIGN
          NEXT
    after:
          ON_ERROR_OFF
          push S
          PRINT_ITEM
          PRINT_COMMA
          ERASE A
          push J, 2
          isEqual
          JUMP_IF_FALSE keep
          push A, 3
          DIM
    keep:
        NEXT
        END
    tooFar:
        errorNumber
        PRINT_ITEM
        PRINT_COMMA
        RESUME_TO after
    )",
     "21 63 8 81 165"},
    {"an element read after its array was erased", R"(
    .var A 0
    .var J 1
    .var S 2
        push A, 3
        DIM
        push S, 0
        assignStatement
        push J, 0
        assignStatement
        push 0
        pushElement A
        push 5
        assignStatement
        ON_ERROR_GOTO empty
    again:
        push S
        push 0
        pushElement A
        ADD_ASSIGN
        push J, 1
        ADD_ASSIGN
        push J, 3
        isLess
        JUMP_IF_FALSE done
        ERASE A
        GOTO again
    done:
        push S
        PRINT_ITEM
        END
    empty:
        errorNumber
        PRINT_ITEM
        PRINT_COMMA
        RESUME_TO done
    )",
     "7 5"},
    {"a loop's body entered by a jump once the loop has ended: NEXT fails", R"(
    .var I 0
    .var X 1
        push X, 0
        assignStatement
        FOR I = 1 TO 3
    body:
          push X, 1
          ADD_ASSIGN
        NEXT
        push X, 10
        isLess
        JUMP_IF_FALSE done
        GOTO body
    done:
        push X
        PRINT_ITEM
        END
    )",
     ""},
    {"a slot pointed at another variable's record by POKE", R"(
    .var X 0
    .var Y 1
    .var I 2
    .var J 3
        push X, 1
        assignStatement
        push Y, 100
        assignStatement
        FOR J = 1 TO 2
          FOR I = 1 TO 3
            push X, 1
            ADD_ASSIGN
          NEXT
          push 4096
          push X
          variableAddress
          push 4096
          push Y
          variableAddress
          peekByte
          POKE
        NEXT
        push X
        PRINT_ITEM
        PRINT_COMMA
        push Y
        PRINT_ITEM
        END
    )",
     "103 103"},
    {"numbers moved by compactions of the heap between runs of the block", R"(
    .var T 0
    .var X 1
    .var I 2
    .var J 3
    .var U 4
        push T, "t"
        assignStatement
        push X, 0.25
        assignStatement
        FOR J = 1 TO 120
          FOR I = 1 TO 2
            push X, 1
            ADD_ASSIGN
          NEXT
          push T
          push "abc"
          append
          push U
          push T
          assignStatement
          push U, ""
          assignStatement
        NEXT
        push X
        PRINT_ITEM
        END
    )",
     "240.25"},
};

TEST(EngineResolved, BlocksFollowTheVariableAreaAsItIsNow) {
  for (const Case& c : kCases) {
    const std::vector<uint8_t> body = bodyOf(c.source);
    // The expected texts can be worked out by hand. In the erased array's case, rounds 1 and 2 add
    // 21 and 42 (21, 63); round 3 has only elements 0 to 3, so it adds 18 and then stops with
    // error 8 (8, 81); round 4 has the default size again and adds 84 (165).
    EXPECT_EQ(printedOnBothEngines(body), c.prints) << c.what;
  }
}

// Guards the last case above: its 240.25 (0.25 + 120 x 2) would come out the same if the heap had
// never been compacted, so the compactions need a check of their own.
TEST(EngineResolved, TheCompactionsCaseMovesTheNumbers) {
  // Taken by position, so the compactions case has to stay last in kCases.
  const Case& c = kCases[std::size(kCases) - 1];
  const std::string state = runOnEngine(bodyOf(c.source), false, 5000, false).state;
  EXPECT_EQ(state.find("compactions 0 "), std::string::npos) << state;
}

// A host whose n-th safe point swaps the slots of variables 0 and 1 in the
// data segment, as machine code run there (an interrupt's) may; it takes
// every boundary before that and none after.
class SwapAtSafePoint : public HostIo {
 public:
  // Boundaries are counted from 1, so `n` must be at least 1 for the swap to happen.
  explicit SwapAtSafePoint(int n) : n_(n) {}
  // Set by secondRowAfter before the body runs; the swap needs its data segment. Not owned.
  Kernel* kernel = nullptr;
  void safePoint(Machine& m) override {
    // Returns without asking for events again, so a safe point reached after the swap neither
    // undoes it nor brings another.
    if (++count_ > n_) return;
    if (count_ == n_) {
      const uint32_t slots = Memory::linear(kernel->dataSegment, kSlotTableOffset);
      // Slots are 16-bit words, variable 1's right after variable 0's. Both are read before either
      // is written, or one would be lost.
      const uint16_t x = m.memory().read16(slots), y = m.memory().read16(slots + 2);
      m.memory().write16(slots, y);
      m.memory().write16(slots + 2, x);
      return;
    }
    // Asks for the next boundary too; without this the count would not go on to n.
    m.notifyEvents();
  }

 private:
  int n_;
  int count_ = 0;
};

// The second screen row after one run, with a new host so that the count starts at zero. Two
// assignments come before the loop, then ADD_ASSIGN and NEXT take a boundary in turn. With n = 12
// the swap follows the fifth NEXT: X's first record holds 5 and is now Y's, while the 45 additions
// left go to the record holding 1000, so X ends as 1045.
std::string swappedInLoop(bool plain, int n) {
  SwapAtSafePoint host(n);
  return secondRowAfter(host, plain, bodyOf(R"(
    .var X 0
    .var Y 1
    .var I 2
        push X, 0
        assignStatement
        push Y, 1000
        assignStatement
        FOR I = 1 TO 50
          push X, 1
          ADD_ASSIGN
        NEXT
        push X
        PRINT_ITEM
        PRINT_COMMA
        push Y
        PRINT_ITEM
        END
  )"));
}

TEST(EngineResolved, ABlockFollowsSlotsChangedAtASafePoint) {
  // An even boundary falls after a NEXT and an odd one after an ADD_ASSIGN, so the swap is tried
  // at both places in the loop: 31 is the fifteenth addition.
  for (const int n : {12, 31}) {
    const std::string plain = swappedInLoop(true, n);
    // The plain path's row is the reference, so no expected text is written out here.
    EXPECT_EQ(swappedInLoop(false, n), plain) << n;
    EXPECT_EQ(plain.find(" 50 "), std::string::npos) << plain;
  }
}

}  // namespace
}  // namespace qv::test
