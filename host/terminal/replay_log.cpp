// The log of the foreground's output kept while the kernel is up: segments in
// memory, the oldest spilled to an unlinked temporary file, the oldest lines
// dropped past the limits.
#include "host/terminal/replay_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// An unlinked file in the temporary directory; -1 when none can be made.
int temporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string where = dir && *dir ? dir : "/tmp";
  // Not every file system supports O_TMPFILE; the fallback makes a named file and unlinks it at
  // once, so closing the descriptor frees its space either way.
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = where + "/qvrt-replay-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

bool writeAll(int fd, std::string_view s, off_t at) {
  while (!s.empty()) {
    ssize_t n = pwrite(fd, s.data(), s.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  return true;
}

}  // namespace

ReplayLog::~ReplayLog() {
  if (file_ >= 0) close(file_);
}

void ReplayLog::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // A spilled segment is closed to new bytes even when it is short, as its length in the file is
    // fixed.
    if (segments_.empty() || segments_.back().at >= 0 || segments_.back().size >= limits_.segment)
      segments_.emplace_back();
    Segment& s = segments_.back();
    // Fills the last segment before opening another: with 1 MiB segments, 2.5 MiB appended to an
    // empty log makes segments of 1, 1 and 0.5 MiB. A segment limit of zero would never advance.
    size_t n = std::min(bytes.size(), limits_.segment - s.size);
    std::string_view part = bytes.substr(0, n);
    bytes.remove_prefix(n);
    size_t newlines = static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
    s.bytes.append(part);
    s.size += n;
    s.lines += newlines;
    s.endsLine = part.back() == '\n';
    bytes_ += n;
    lines_ += newlines;
    memoryBytes_ += n;
  }
  // With the default limits, past 8 MiB the front segment goes only if 100000 lines remain without
  // it; past 256 MiB it goes regardless. The newest segment stays in both cases.
  while (segments_.size() > 1 &&
         (bytes_ > limits_.most ||
          (bytes_ > limits_.enough && lines_ - segments_.front().lines >= limits_.lines)))
    dropOldest();
  while (memoryBytes_ > limits_.memory && segments_.size() - inFile_ > 1) spillOldest();
}

void ReplayLog::spillOldest() {
  // Spilled segments form the front of the deque, so inFile_ is also the index of the oldest one
  // in memory. The caller makes sure it exists.
  Segment& s = segments_[inFile_];
  if (file_ < 0) file_ = temporaryFile();
  if (file_ < 0 || !writeAll(file_, s.bytes, fileEnd_)) {
    // No room on disk either: memory is the limit, the oldest lines go.
    while (inFile_ > 0) dropOldest();
    // The spilled segments are gone by now, so the front is the one that could not be written.
    dropOldest();
    return;
  }
  s.at = fileEnd_;
  fileEnd_ += static_cast<off_t>(s.size);
  memoryBytes_ -= s.size;
  spilledBytes_ += s.size;
  // clear() could keep the capacity, and no memory would be gained.
  std::string().swap(s.bytes);
  ++inFile_;
}

void ReplayLog::dropOldest() {
  Segment& s = segments_.front();
  if (s.at >= 0) {
    // Gives the file's space back; the offsets of the rest stay.
    fallocate(file_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, s.at, static_cast<off_t>(s.size));
    spilledBytes_ -= s.size;
    --inFile_;
  } else {
    memoryBytes_ -= s.size;
  }
  bytes_ -= s.size;
  lines_ -= s.lines;
  // Tells replay whether the new front starts mid-line; read it before pop_front destroys the
  // segment.
  lineStart_ = s.endsLine;
  segments_.pop_front();
  dropped_ = true;
}

bool ReplayLog::readSpilled(const Segment& s, std::string& into) const {
  into.resize(s.size);
  size_t done = 0;
  while (done < s.size) {
    ssize_t n = pread(file_, into.data() + done, s.size - done, s.at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The pieces handed out are valid only during the call, as the buffer is reused, and the callback
// must not change this log while the loop walks its segments.
void ReplayLog::replay(const std::function<void(std::string_view)>& write) {
  bool lineStart = lineStart_;
  std::string buffer;
  for (const Segment& s : segments_) {
    std::string_view part = s.bytes;
    if (s.at >= 0) {
      if (!readSpilled(s, buffer)) continue;
      part = buffer;
    }
    if (!lineStart) {
      size_t eol = part.find('\n');
      // The cut line can run through whole segments: after a drop inside a line, "ab" then "c\nd"
      // replays just "d".
      if (eol == std::string_view::npos) continue;
      part.remove_prefix(eol + 1);
      lineStart = true;
    }
    if (!part.empty()) write(part);
  }
  clear();
}

void ReplayLog::clear() {
  segments_.clear();
  bytes_ = lines_ = memoryBytes_ = spilledBytes_ = inFile_ = 0;
  dropped_ = false;
  lineStart_ = true;
  if (file_ >= 0) close(file_);
  file_ = -1;
  fileEnd_ = 0;
}

}  // namespace qv
