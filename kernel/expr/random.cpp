// random, seedRandom and seedRandomFromClock.
#include "kernel/expr/random.h"

#include "kernel/core/dispatch.h"
#include "kernel/expr/date_time.h"
#include "kernel/kernel.h"

namespace qv {

uint16_t drawRandom(Kernel& k) {
  uint32_t& state = k.expr.randomState;
  // The unsigned product wraps by definition, which gives the modulus. From state 0 the new state
  // is 2531011, and the draw is 2531011 >> 16 = 38.
  state = state * 214013u + 2531011u;
  return static_cast<uint16_t>((state >> 16) & 0x7FFF);
}

uint16_t clockSeed(Kernel& k) {
  const ClockReading c = readClock(k);
  uint16_t seed = static_cast<uint16_t>(c.minute + c.second);
  // Adding 1 to the hour keeps the minute and second in the seed between midnight and one o'clock.
  seed = static_cast<uint16_t>(seed * static_cast<uint16_t>(c.hour + 1));
  seed = static_cast<uint16_t>(seed + static_cast<uint16_t>(c.day * c.month));
  return static_cast<uint16_t>(seed + c.year);
}

void seedRandomForRun(Kernel& k) {
  if (k.edition == Edition::Small) return;
  k.expr.randomState = clockSeed(k);
}

// The smaller of two draws over one more than the larger: a real in [0, 1).
void opRandom(Kernel& k) {
  // The state advances twice per call. The divisor is at least 1 and exceeds the dividend, so
  // draws of 38 and 99 give 38 / 100 = 0.38, and two zeros give 0.
  const double a = drawRandom(k);
  const double b = drawRandom(k);
  pushReal(k, a > b ? b / (a + 1) : a / (b + 1));
}

void opSeedRandom(Kernel& k) {
  uint16_t seed = 0;
  // A failed pop leaves the state unchanged.
  if (popCount(k, seed)) k.expr.randomState = seed;
}

void opSeedRandomFromClock(Kernel& k) {
  k.expr.randomState = clockSeed(k);
}

}  // namespace qv
