// The files the programs' command lines name: inputs read whole but never
// more than can be used, and outputs that replace a regular file only once
// the new content is complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The most a text source may hold: far beyond what a program of at most
// 64 KB of byte code can come from, so a larger one is refused before it is
// read.
inline constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// The whole content of the regular file `path`, at most `maxBytes` of it.
// A FIFO, a device or a directory is refused at once, without waiting for a
// peer, and so is a file larger than `maxBytes`. On a refusal `error` reads
// "PATH: reason" and `errorNumber`, when given, receives the errno of the
// failure (EINVAL for what is not a regular file, EFBIG for one too large).
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, size_t maxBytes,
                                                  std::string& error, int* errorNumber = nullptr);

// True when `a` and `b` name one existing file, through links and whatever
// spelling the file system takes as the same.
bool sameFile(const std::string& a, const std::string& b);

// An output written beside its destination under a temporary name and
// renamed over it by commit(), so a failure on the way (a full disk, a
// signal) leaves the previous file as it was. Only a regular file is
// replaced, through a link where `path` is one; anything else at `path`
// (a device, a FIFO, a directory) is refused. The new file gets `mode`
// less the umask, or the replaced file's own mode; with `executable` its
// execute bits are added where it has read bits.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ~ReplacingFile();  // removes the temporary unless committed

  // Starts the output of `path`; false with `errorNumber` and `error`
  // ("PATH: reason") set when it cannot be written.
  bool open(const std::string& path, bool executable, std::string& error, int& errorNumber);

  std::FILE* stream() const { return stream_; }
  const std::string& destination() const { return destination_; }

  // Writes the data out and renames it over the destination. False, with the
  // errno of the failure, when any byte did not arrive: the destination is
  // then untouched and the temporary gone.
  bool commit(int& errorNumber);
  // Drops the temporary; the destination is untouched.
  void abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string temporary_, destination_;
  mode_t mode_ = 0;
};

// False, with the reason in `error`, when the output `path` is the same file
// as `input`: a tool never writes over its own source.
bool checkNotInput(const std::string& path, const std::string& input, std::string& error);

// `bytes` written to `path` through a ReplacingFile, after checkNotInput
// against `input` when one is given. On a failure `error` reads
// "PATH: reason".
bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     const std::string& input = "");

}  // namespace qv
