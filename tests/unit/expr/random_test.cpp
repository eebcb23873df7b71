// The random generator and its seeding from the clock.
#include "kernel/expr/random.h"
#include "kernel/core/interpreter.h"
#include "kernel/platform/machine.h"
#include "tests/unit/expr/opcode_fixture.h"

namespace qv::test {
namespace {

using O = Opcode;

class RandomGenerator : public BothEditions<ExprLibTest> {
 protected:
  // A fixed clock makes the seeds repeatable; the virtual PC test leaves it unset and reads the
  // machine's start time.
  void setClock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                uint8_t second) {
    k.expr.fixedClock = {year, month, day, hour, minute, second};
  }
};

TEST_P(RandomGenerator, SeedZeroGivesTheDraws38And7719) {
  EXPECT_EQ(call(O::seedRandom, {I(0)}), Outcome{});
  // One random number uses two draws: 38 / (7719 + 1). The state has therefore moved twice and is
  // set back to 0 below before the draws are checked one by one.
  EXPECT_EQ(call(O::random, {}, Ok(R(38.0 / 7720))), Ok(R(38.0 / 7720)));
  if (small()) return;
  k.expr.randomState = 0;
  EXPECT_EQ(drawRandom(k), 38);
  EXPECT_EQ(drawRandom(k), 7719);
}

TEST_P(RandomGenerator, RandomLiesInTheUnitIntervalAndAdvancesTwice) {
  if (small()) GTEST_SKIP() << "no random function";
  k.expr.randomState = 12345;
  // A second kernel with the same seed follows by plain draws, two for each random number, and
  // must reach the same state.
  Kernel other(mem);
  other.expr.randomState = 12345;
  for (int i = 0; i < 200; ++i) {
    const Outcome o = call(O::random, {});
    ASSERT_EQ(o.value.kind, kKindReal);
    EXPECT_GE(o.value.real, 0.0);
    EXPECT_LT(o.value.real, 1.0);
    drawRandom(other);
    drawRandom(other);
    EXPECT_EQ(k.expr.randomState, other.expr.randomState);
  }
}

TEST_P(RandomGenerator, SeedIsACount) {
  // A seed must lie between 0 and 65535.
  EXPECT_EQ(call(O::seedRandom, {I(-1)}, Err(10)), Err(10));
  EXPECT_EQ(call(O::seedRandom, {R(65536)}, Err(10)), Err(10));
  EXPECT_EQ(call(O::seedRandom, {R(65535)}), Outcome{});
  if (!small()) {
    EXPECT_EQ(k.expr.randomState, 65535u);
  }
}

TEST_P(RandomGenerator, ClockSeedIsComputedIn16Bits) {
  setClock(2024, 5, 12, 15, 7, 9);
  EXPECT_EQ(call(O::seedRandomFromClock, {}), Outcome{});
  if (!small()) {
    // The seed is (minute + second) * (hour + 1) + day * month + year, here 16 * 16 + 60 + 2024 =
    // 2340.
    EXPECT_EQ(k.expr.randomState, (7u + 9) * 16 + 12 * 5 + 2024);
  }
  setClock(65535, 1, 1, 0, 0, 0);  // 1 + 65535 wraps to 0
  EXPECT_EQ(clockSeed(k), 0);
}

TEST_P(RandomGenerator, OnlyTheFullEditionReseedsAtTheRunReset) {
  setClock(1989, 5, 12, 0, 0, 0);
  // 77777 does not fit in 16 bits, so no clock seed can be mistaken for the untouched state.
  k.expr.randomState = 77777;
  runReset(k);
  EXPECT_EQ(k.expr.randomState, small() ? 77777u : 12u * 5 + 1989);
}

TEST_P(RandomGenerator, TheClockIsReadFromTheVirtualPc) {
  MachineOptions options;
  options.start.year = 2001;
  options.start.month = 2;
  options.start.day = 3;
  options.start.hour = 4;
  options.start.minute = 5;
  options.start.second = 6;
  Machine machine(options);
  k.machine = &machine;
  // The same formula with hour 4 gives 11 * 5 + 6 + 2001 = 2062.
  EXPECT_EQ(clockSeed(k), (5 + 6) * 5 + 3 * 2 + 2001);
}

QV_BOTH_EDITIONS(RandomGenerator);

}  // namespace
}  // namespace qv::test
