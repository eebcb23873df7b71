/*
 * Finds a file by name in one directory and hands back an open descriptor, which the caller must
 * close. The exact spelling is tried first, and the directory is scanned without regard to case
 * only if that fails. An empty directory string, which executableDirectory yields on error, gives
 * -1.
 */
#include "host/beside_executable.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace qv {

namespace {

int openRegular(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int openBesideExecutable(const std::string& directory, std::string_view name) {
  // A name that could leave the directory is no name of this file.
  if (directory.empty() || name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return -1;
  const std::string wanted(name);
  if (const int fd = openRegular(directory + "/" + wanted); fd >= 0) return fd;
  DIR* d = ::opendir(directory.c_str());
  if (!d) return -1;
  int fd = -1;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, wanted.c_str()) != 0) continue;
    // A match that is not a regular file, such as a subdirectory, leaves fd at -1 and the scan
    // goes on.
    if ((fd = openRegular(directory + "/" + e->d_name)) >= 0) break;
  }
  ::closedir(d);
  return fd;
}

const std::string& executableDirectory() {
  static const std::string directory = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
  }();
  return directory;
}

}  // namespace qv
