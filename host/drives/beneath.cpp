/*
 * Opens a relative path below a root descriptor without following symbolic links. openBeneath asks
 * the kernel through openat2 and, when that call is missing or barred, falls back to walkBeneath,
 * which goes down one directory at a time. Fd owns the descriptors on the way, while the one
 * returned belongs to the caller.
 */
#include "host/drives/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qv {

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    // Without the self check above, this would close the descriptor and then keep its number.
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The names of a relative path; false when one is empty, "." or "..".
bool splitNames(const std::string& relative, std::vector<std::string>& names) {
  size_t start = 0;
  for (;;) {
    size_t slash = relative.find('/', start);
    std::string name = relative.substr(start, slash == std::string::npos ? slash : slash - start);
    if (name.empty() || name == "." || name == "..") return false;
    names.push_back(std::move(name));
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

int walkBeneath(int root, const std::string& relative, int flags, mode_t mode) {
  std::vector<std::string> names;
  if (!splitNames(relative, names)) {
    errno = EINVAL;
    return -1;
  }
  Fd dir;
  int at = root;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    int next = ::openat(at, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return -1;
    // Closes the previous directory only once the next is open, so at must be read anew.
    dir = Fd(next);
    at = dir.get();
  }
  return ::openat(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

int openBeneath(int root, const std::string& relative, int flags, mode_t mode, bool useOpenat2) {
  if (relative.empty() || relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  if (useOpenat2) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    // openat2 fails with EINVAL on a mode given without O_CREAT.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    // EPERM counts as a barred call, since system call filters may answer with it; other errors
    // are final.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  return walkBeneath(root, relative, flags, mode);
}

}  // namespace qv
