// The random generator: a linear congruential state and its seeding.
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

// Advances the state (state * 214013 + 2531011 mod 2^32) and returns bits
// 16..30 of the new state, 0..32767.
uint16_t drawRandom(Kernel& k);

// The seed the clock gives: ((minute + second) * (hour + 1) + day * month +
// year) in 16-bit unsigned arithmetic.
uint16_t clockSeed(Kernel& k);

// The run reset's seeding: the state from the clock in the full edition;
// nothing in the small edition, which has no random function.
void seedRandomForRun(Kernel& k);

}  // namespace qv
