/*
 * Reads or writes a file in one call and reports failure through the result and a message that
 * begins with the path.
 */
#include "tools/lib/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv {

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // fread returns 0 at the end and on an error alike; the flag must be read before closing.
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    error = path + ": read error";
    return std::nullopt;
  }
  return bytes;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can fail too, so it runs even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) error = path + ": write error";
  return ok;
}

}  // namespace qv
