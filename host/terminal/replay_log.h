// The foreground's output written while the kernel covers its screen, kept to
// be written to the user's terminal at the pop-down, so that its scrollback
// holds what scrolled past meanwhile. Past a memory limit the oldest part
// goes to a temporary file; past what a scrollback can use the oldest lines
// are dropped, never the last `lines` of them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

class ReplayLog {
 public:
  struct Limits {
    size_t memory = size_t{8} << 20;   // kept in memory; the older part is spilled
    size_t lines = 100000;             // always kept while the bytes allow
    size_t enough = size_t{8} << 20;   // beyond this, lines past `lines` are dropped
    size_t most = size_t{256} << 20;   // beyond this, the oldest lines are dropped
    size_t segment = size_t{1} << 20;  // the unit of spilling and dropping
  };

  ReplayLog() : ReplayLog(Limits{}) {}
  explicit ReplayLog(Limits limits) : limits_(limits) {}
  ~ReplayLog();
  ReplayLog(const ReplayLog&) = delete;
  ReplayLog& operator=(const ReplayLog&) = delete;

  void append(std::string_view bytes);
  // Hands what is kept to `write` in pieces, oldest first, and empties the
  // log. After a drop it starts at the beginning of a line.
  void replay(const std::function<void(std::string_view)>& write);
  void clear();

  bool dropped() const { return dropped_; }
  bool spilled() const { return file_ >= 0 && spilledBytes_ > 0; }
  size_t size() const { return bytes_; }
  size_t lines() const { return lines_; }

 private:
  struct Segment {
    std::string bytes;  // while in memory
    off_t at = -1;      // in the file from here, once spilled
    size_t size = 0, lines = 0;
    bool endsLine = false;  // its last byte is a newline
  };

  void spillOldest();
  void dropOldest();
  bool readSpilled(const Segment& s, std::string& into) const;

  Limits limits_;
  std::deque<Segment> segments_;  // the spilled ones first
  size_t bytes_ = 0, lines_ = 0, memoryBytes_ = 0, spilledBytes_ = 0;
  size_t inFile_ = 0;  // how many segments, from the front, are spilled
  bool dropped_ = false;
  bool lineStart_ = true;  // the first segment begins a line
  int file_ = -1;
  off_t fileEnd_ = 0;
};

}  // namespace qv
