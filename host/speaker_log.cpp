/*
 * Merges consecutive ticks of equal frequency into one tone, written out once the frequency
 * changes or flush() is called.
 */
#include "host/speaker_log.h"

#include <cerrno>
#include <cinttypes>

namespace qv {

void ToneLog::tick(uint64_t tick, uint32_t frequency) {
  if (frequency != frequency_) {
    flush();
    frequency_ = frequency;
    first_ = tick;
  }
  last_ = tick;
}

void ToneLog::flush() {
  if (frequency_ != 0 && out_ &&
      (std::fprintf(out_, "%" PRIu32 " %" PRIu64 " %" PRIu64 "\n", frequency_, first_, last_) < 0 ||
       std::fflush(out_) != 0) &&
      error_ == 0)
    error_ = errno != 0 ? errno : EIO;
  // A repeated flush, such as the destructor's, then writes nothing twice.
  frequency_ = 0;
}

}  // namespace qv
