// The headless speaker: the tones the virtual PC's speaker sounded, written to
// a file one line per tone as "frequency first last" (timer ticks, the last
// one included), so scripts and tests can check what was heard.
#pragma once

#include <cstdint>
#include <cstdio>

namespace qv {

class ToneLog {
 public:
  explicit ToneLog(std::FILE* out) : out_(out) {}
  ToneLog(const ToneLog&) = delete;
  ToneLog& operator=(const ToneLog&) = delete;
  ~ToneLog() { flush(); }

  // The speaker's frequency at a tick (0 when silent); call it at every tick.
  void tick(uint64_t tick, uint32_t frequency);
  // Writes the tone sounding now, if any, as ended at the last tick seen.
  void flush();
  // The errno of the first write the file refused, 0 when none.
  int error() const { return error_; }

 private:
  std::FILE* out_;
  int error_ = 0;
  uint32_t frequency_ = 0;  // the tone sounding, 0 for none
  uint64_t first_ = 0;
  uint64_t last_ = 0;
};

}  // namespace qv
