/*
 * Opens, reads and writes host files by path, with failures reported as text in `why` or as a
 * false result. Reading and opening for output both go through one non-blocking open that turns
 * directories away. Reading takes the whole input into a string up to a limit; output is handed
 * back as a stdio stream, which `replaceOutput` can later empty, fill and close.
 */
#include "host/command_line_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// Opened without waiting for a FIFO's other end, then back to blocking
// transfers: a FIFO with a peer is read or written as a file is.
int openNow(const std::string& path, int flags, std::string& why) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno == ENXIO ? "no reader at the other end" : std::strerror(errno);
    return -1;
  }
  struct stat st;
  // A directory opens without error when read-only, so it has to be caught here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool readInputFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  const int fd = openNow(path, O_RDONLY, why);
  if (fd < 0) return false;
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // A device that never ends (/dev/zero) is cut short as a long file is.
    if (out.size() > maxBytes) {
      why = "longer than " + std::to_string(maxBytes) + " bytes";
      out.clear();
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  // An empty regular file is valid input, but a FIFO without a writer opens at once and reads as
  // ended.
  if (out.empty() && !regular) {
    why = "nothing to read";
    return false;
  }
  return true;
}

std::FILE* openOutputFile(const std::string& path, OutputStart start, std::string& why) {
  const bool append = start == OutputStart::Append;
  // No O_TRUNC: old contents go only for `OutputStart::Empty`, below, as "wb" in fdopen does not
  // truncate.
  const int fd = openNow(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), why);
  if (fd < 0) return nullptr;
  struct stat st;
  if (start == OutputStart::Empty && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
  if (f == nullptr) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

// Closes `f` whatever happens; fclose comes first in the last test because buffered bytes may fail
// to be written only there.
bool replaceOutput(std::FILE* f, const std::string& data) {
  struct stat st;
  const int fd = ::fileno(f);
  bool ok = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ok = ::ftruncate(fd, 0) == 0;
  ok = ok && std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace qv
