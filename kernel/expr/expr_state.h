// State of the expression library: the random generator, the two auxiliary
// result registers and the clock a kernel without a virtual PC reads.
#pragma once

#include <cstdint>

namespace qv {

// A reading of the clock, as DOS reports date and time.
struct ClockReading {
  uint16_t year = 1990;
  uint8_t month = 1, day = 1;
  uint8_t hour = 8, minute = 0, second = 0;
};

struct ExprState {
  // The linear congruential generator: 1 at kernel start, reseeded by every run
  // reset of the full edition.
  uint32_t randomState = 1;
  // Set by field (both), isNumeric (the second) and the variable image
  // statements (the first, bytes transferred); no reset clears them.
  uint16_t auxResult1 = 0;
  uint16_t auxResult2 = 0;
  // What the date and time functions read over a plain Memory (no machine).
  ClockReading fixedClock;
};

}  // namespace qv
