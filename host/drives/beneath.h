// Opening host paths strictly beneath a drive's directory: the kernel resolves
// the path (openat2 with RESOLVE_BENEATH), so no "..", absolute path, symbolic
// link or /proc magic link can lead outside, whatever a string check missed.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv {

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens `relative` (names separated by '/', no "." or "..") beneath the
// directory `root`. Symbolic links are refused wherever they appear, even
// those that would stay inside: a drive shows none of them. Returns the
// descriptor, or -1 with errno set (ELOOP for a link, EXDEV or EINVAL for a
// name that would leave). When the kernel lacks openat2 (or `useOpenat2` is
// false, for tests), walks the names one by one with O_NOFOLLOW.
int openBeneath(int root, const std::string& relative, int flags, mode_t mode = 0,
                bool useOpenat2 = true);

}  // namespace qv
