// Assignment, DIM, ERASE and CLEAR in running programs, in both editions, each
// program once plainly and once with the heap moving before every allocation.
#include <gtest/gtest.h>

#include "tests/unit/core/variables_fixture.h"

namespace qv::test {
namespace {

// Runs small programs and then reads the variables directly by the numbers that the programs gave
// them. Programs that go through runBoth must end with the same values whether or not the heap
// moves, which exposes an address held across an allocation.
class VariableStatements : public VariablesTest {
 protected:
  // Runs `source` without and with the stress switch; `check` runs after each.
  template <class Check>
  void runBoth(std::string_view source, Check check) {
    for (bool stress : {false, true}) {
      SCOPED_TRACE(stress ? "stress" : "plain");
      k.vars.stressCompaction = stress;
      run(source);
      check();
      expectSound();
      // A temporary still holding a record here would keep its number and its heap block after the
      // program has ended.
      for (int t = kFirstTemporary; t < kVariableCount; ++t)
        EXPECT_EQ(slotOf(k, uint8_t(t)), 0) << "temporary " << t << " left behind";
    }
  }
};

// X takes its value from Y before Y changes, so "abc" in X proves a copy of its own. E is never
// dimensioned: index 7 works through the automatic bound of 10.
TEST_F(VariableStatements, AssignmentStoresNumbersAndCopiesOrAdoptsStrings) {
  runBoth(R"(
.var X 1
.var Y 2
.var N 3
.var R 4
.var E 5
    push Y, "abc"
    assignStatement
    push X, Y
    assignStatement
    push Y, "changed"
    assignStatement
    push N, -12
    assignStatement
    push R, 2.5
    assignStatement
    push 7
    pushElement E
    push Y
    assign
    END
)",
          [&] {
            EXPECT_EQ(k.errorCode, 0);
            EXPECT_EQ(textOf(1), "abc");
            EXPECT_EQ(textOf(2), "changed");
            EXPECT_EQ(integerOf(3), -12);
            EXPECT_DOUBLE_EQ(realOf(4), 2.5);
            EXPECT_EQ(textOf(5, 7), "changed");
          });
}

TEST_F(VariableStatements, ALiteralIsAdoptedWithoutACopy) {
  run(R"(
    push #9, "twelve chars"
    assignStatement
    END
)");
  EXPECT_EQ(textOf(9), "twelve chars");
  // The text has 12 characters and the heap holds just 12 bytes. A copy would have needed a second
  // block, leaving either a longer heap or a free block behind.
  EXPECT_EQ(k.vars.heapEnd - k.vars.heapStart, 12);
  EXPECT_EQ(k.vars.freeCount, 0);
  expectSound();
}

TEST_F(VariableStatements, AssigningToSomethingElseThanAReferenceIsRefused) {
  // The destination is pushed first, and here it is the number 3 where a variable reference
  // belongs.
  run(R"(
    push 3, 4
    assignStatement
    END
)");
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
}

TEST_F(VariableStatements, DimEraseAndClearSetTheBounds) {
  struct Case {
    const char* name;
    const char* body;  // runs after: A dimensioned to 3 with A(3) = "x", S = "s"
    uint16_t error;
  };
  // Each body starts with array 5 at bound 3. DIM 0 leaves index 0 alone valid, so index 1 fails.
  // DIM 13107 asks for 13108 * 5 = 65540 bytes, beyond a 16-bit size, while -1 is refused as a
  // bound and not for its size.
  const Case cases[] = {
      {"index at the bound", "push 3\npushElement #5\npush 1\nassignStatement", 0},
      {"index above the bound", "push 4\npushElement #5\npush 1\nassignStatement",
       err::kSubscriptOutOfRange},
      {"ERASE: the next use dimensions to 10", "ERASE #5\npush 10\npushElement #5\npush 1\nassign",
       0},
      {"ERASE: 11 is out", "ERASE #5\npush 11\npushElement #5\npush 1\nassign",
       err::kSubscriptOutOfRange},
      {"CLEAR keeps the bounds", "CLEAR\npush 4\npushElement #5\npush 1\nassign",
       err::kSubscriptOutOfRange},
      {"DIM 0 gives one element", "push #5, 0\nDIM\npush 1\npushElement #5\npush 1\nassign",
       err::kSubscriptOutOfRange},
      {"DIM 13107", "push #5, 13107\nDIM", err::kOutOfMemory},
      {"DIM of a negative bound", "push #5, -1\nDIM", err::kInvalidOperation},
      {"DIM without a reference", "push 5, 3\nDIM", err::kInternalMemoryCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The texts stored first give ERASE, CLEAR and DIM something to release, so the heap check
    // below has blocks to account for.
    run(std::string("push #5, 3\nDIM\npush 3\npushElement #5\npush \"x\"\nassignStatement\n"
                    "push #6, \"s\"\nassignStatement\n") +
        c.body + "\nEND\n");
    EXPECT_EQ(k.errorCode, c.error);
    // Even a statement that stops with an error must leave nothing on the stack.
    EXPECT_EQ(k.stack.sp, 0);
    expectSound();
  }
}

TEST_F(VariableStatements, ClearEmptiesEveryVariableAndDimEmptiesTheArray) {
  runBoth(R"(
    push #5, 3
    DIM
    push 3
    pushElement #5
    push "x"
    assignStatement
    push #6, "s"
    assignStatement
    push #7, 1.5
    assignStatement
    CLEAR
    push #8, 2
    DIM
    push 2
    pushElement #8
    push "y"
    assignStatement
    push #8, 2
    DIM
    END
)",
          [&] {
            EXPECT_EQ(k.errorCode, 0);
            EXPECT_EQ(textOf(5, 3), "");
            EXPECT_EQ(textOf(6), "");
            // Variable 7 held a real; after CLEAR it reads as an empty string, because the type
            // goes with the value.
            EXPECT_EQ(textOf(7), "");
            // Index 2 is valid under both DIMs of array 8, so the empty text comes from the second
            // DIM and not from a changed bound.
            EXPECT_EQ(textOf(8, 2), "");
          });
}

// 25000 assignments, 20000 of them strings, into two arrays and a scalar. The
// first loop walks the elements upwards, the second downwards, so that blocks
// released there lie below the free ones, do not merge, and fill the free list.
TEST_F(VariableStatements, TwentyThousandStringAssignmentsKeepEveryValue) {
  // Each outer pass makes 200 string stores going up, then 200 string and 100 integer stores going
  // down: 50 * 500 = 25000. S copies B(J) before B(J) becomes a number, so S ends with the long
  // text.
  const char* source = R"(
.var I 0
.var J 1
.var A 2
.var B 3
.var S 4
    push A, 99
    DIM
    push B, 99
    DIM
    FOR I = 1 TO 50
    FOR J = 0 TO 99
    push J
    pushElement A
    push "a longer text"
    assignStatement
    push J
    pushElement B
    push J
    pushElement A
    assignStatement
    NEXT
    FOR J = 99 TO 0 STEP -1
    push J
    pushElement A
    push "short"
    assignStatement
    push S
    push J
    pushElement B
    assignStatement
    push J
    pushElement B
    push I
    assignStatement
    NEXT
    NEXT
    END
)";
  for (bool stress : {false, true}) {
    SCOPED_TRACE(stress ? "stress" : "plain");
    k.vars.stressCompaction = stress;
    // The counter is compared with its value before the run, so that the second round cannot pass
    // on the compactions of the first.
    const uint32_t before = k.vars.compactions;
    run(source);
    EXPECT_EQ(k.errorCode, 0);
    EXPECT_GT(k.vars.compactions - before, 100u);
    for (int16_t j = 0; j < 100; ++j) {
      EXPECT_EQ(textOf(2, j), "short");
      EXPECT_EQ(integerOf(3, j), 50);
    }
    EXPECT_EQ(textOf(4), "a longer text");
    expectSound();
  }
}

}  // namespace
}  // namespace qv::test
