// Bounded whole-file reads and outputs replaced by rename for the programs'
// command lines.
#include "tools/lib/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace qv {

namespace {

// Input and output share one error style: a refused call returns false or no value, and the caller
// gets an errno and a "PATH: reason" text. A read opens first and checks the open descriptor, so
// the type and size it judges belong to the file it then reads. An output goes through
// ReplacingFile, where open() creates the temporary, the caller writes to stream(), and commit()
// renames it over the destination. The non-empty temporary_ is what marks a file still to be
// removed, so open(), commit(), abandon() and the moves all keep it in step with the disk.
// writeOutputFile runs that whole sequence for bytes already in memory.
std::string reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

mode_t currentUmask() {
  // The umask can only be read by setting it, so it is set to 0 and the returned value put back at
  // once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, size_t maxBytes,
                                                  std::string& error, int* errorNumber) {
  // Returns nullopt so that each failing step can report and leave in one statement; the Closer
  // below still closes the descriptor on the way out.
  auto refuse = [&](int e, std::string why) {
    error = std::move(why);
    if (errorNumber) *errorNumber = e;
    return std::nullopt;
  };
  // Opened without waiting, so a FIFO without a writer is refused below
  // instead of blocking.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(errno, reason(path, errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return refuse(errno, reason(path, errno));
  if (!S_ISREG(st.st_mode)) return refuse(EINVAL, path + ": not a regular file");
  const std::string tooLarge =
      path + ": larger than " + std::to_string(maxBytes) + " bytes, more than can be used";
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) return refuse(EFBIG, tooLarge);
  // The size from fstat is only a first guess at the buffer. The loop below reads until end of
  // file, so a file that shrank or grew in between still gives its real content.
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // One byte beyond the limit tells a file that grew meanwhile.
  while (true) {
    // Growing a full buffer before the read means read() is never asked for zero bytes, so a
    // result of 0 can only mean end of file. With maxBytes 10 and a 10-byte file, the buffer grows
    // to 11 and the next read returns 0; if it returns 1 instead, got is 11 and the file is
    // refused.
    if (got == bytes.size()) {
      if (got > maxBytes) return refuse(EFBIG, tooLarge);
      bytes.resize(std::min(maxBytes + 1, got + 65536));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A signal arriving before any data is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(errno, reason(path, errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) return refuse(EFBIG, tooLarge);
  bytes.resize(got);
  return bytes;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // The error_code overload does not throw. A path that does not exist yet gives false, so a new
  // output never counts as its input.
  return std::filesystem::equivalent(a, b, ec);
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      mode_(other.mode_) {
  // A moved-from string may still hold its old text. Left there, the name would make the
  // destructor of `other` unlink the temporary that this object now owns.
  other.temporary_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    // The output this object was still writing is dropped first, or its stream and temporary would
    // be left with no owner.
    abandon();
    stream_ = std::exchange(other.stream_, nullptr);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    destination_ = std::move(other.destination_);
    mode_ = other.mode_;
  }
  return *this;
}

ReplacingFile::~ReplacingFile() {
  abandon();
}

bool ReplacingFile::open(const std::string& path, bool executable, std::string& error,
                         int& errorNumber) {
  // A second open() on the same object discards an output that was not committed.
  abandon();
  auto refuse = [&](int e, std::string why) {
    errorNumber = e;
    error = std::move(why);
    return false;
  };
  std::string target = path;
  struct stat st;
  bool replacing = false;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return refuse(EINVAL, path + ": not a regular file, not replaced");
    // Through a link the file it names is replaced and the link stays.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    replacing = true;
    // Only the permission bits are carried over; set-user-ID, set-group-ID and sticky bits are
    // masked off.
    mode_ = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    return refuse(errno, reason(path, errno));
  } else {
    // fchmod in commit() does not apply the umask, so it is taken off here: with umask 022 a new
    // file gets 0644.
    mode_ = 0666 & ~currentUmask();
  }
  // Each read bit shifted right by two is the execute bit of the same class: 0644 becomes 0755,
  // and 0640 becomes 0750.
  if (executable) mode_ |= (mode_ & 0444) >> 2;
  const std::filesystem::path where(target);
  const std::filesystem::path directory =
      where.has_parent_path() ? where.parent_path() : std::filesystem::path(".");
  // The temporary sits in the destination's own directory because rename() cannot cross file
  // systems. For "dir/out" the pattern is "dir/.out.XXXXXX", and mkostemp replaces the X's in
  // place, so `pattern` then holds the real name.
  std::string pattern = (directory / ("." + where.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return refuse(errno, reason(path, errno));
  if (replacing && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // The replaced file keeps its owner where we may give it (as root);
    // otherwise the new file is ours, as any file we create.
    const bool kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
    (void)kept;
  }
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    // Saved first, since close and unlink may change errno.
    const int e = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return refuse(e, reason(path, e));
  }
  // Set only once the stream exists. The failures above clean up after themselves and leave
  // abandon() nothing to remove.
  temporary_ = pattern;
  destination_ = target;
  return true;
}

// Runs the steps in order and keeps the first failure, after which the later ones are skipped,
// except fclose, which must release the stream either way. The data is flushed and synced before
// the rename, so the destination's name does not pass to content that has not reached the disk.
bool ReplacingFile::commit(int& errorNumber) {
  if (!stream_) {
    errorNumber = EBADF;
    return false;
  }
  const int fd = ::fileno(stream_);
  int failure = std::ferror(stream_) ? EIO : 0;
  if (!failure && std::fflush(stream_) != 0) failure = errno;
  // mkostemp creates the file readable and writable by its owner only, so the intended mode has to
  // be set explicitly.
  if (!failure && ::fchmod(fd, mode_) != 0) failure = errno;
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (std::fclose(std::exchange(stream_, nullptr)) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temporary_.c_str(), destination_.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temporary_.c_str());
    errorNumber = failure;
  }
  // On both outcomes the temporary name is finished with; clearing it keeps the destructor from
  // unlinking it again.
  temporary_.clear();
  return !failure;
}

// May be called repeatedly: the stream is nulled and the name cleared, so a second call does
// nothing.
void ReplacingFile::abandon() {
  if (stream_) std::fclose(std::exchange(stream_, nullptr));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool checkNotInput(const std::string& path, const std::string& input, std::string& error) {
  if (!sameFile(path, input)) return true;
  error = path + ": the output would overwrite the input " + input;
  return false;
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     const std::string& input) {
  if (!input.empty() && !checkNotInput(path, input, error)) return false;
  ReplacingFile out;
  int failure = 0;
  if (!out.open(path, false, error, failure)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size()) {
    // Read before abandon(), whose calls may change errno. EIO stands in when the short write left
    // none.
    failure = errno ? errno : EIO;
    out.abandon();
  } else if (out.commit(failure)) {
    return true;
  }
  error = reason(path, failure);
  return false;
}

}  // namespace qv
