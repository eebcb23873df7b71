// The terminal host's trace file: opening it, and its lines of decisions.
#include "host/terminal/trace_log.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace detail {

std::FILE* traceFile = nullptr;

// Writes to traceFile without testing it; trace() makes that test before calling here.
void traceLine(std::string_view what, std::string_view bytes) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Adding 1000 and dropping the first digit pads the milliseconds to three places: 7 becomes
  // 1007, then "007".
  std::string line =
      std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec / 1000000 + 1000).substr(1) + " ";
  line += what;
  if (!bytes.empty()) {
    line += " \"";
    for (unsigned char c : bytes) {
      if (c == 0x1b) {
        line += "\\e";
      } else if (c == '\r') {
        line += "\\r";
      } else if (c == '\n') {
        line += "\\n";
      } else if (c == '\\' || c == '"') {
        line += '\\';
        line += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        line += hex;
      } else {
        line += static_cast<char>(c);
      }
    }
    line += '"';
  }
  line += '\n';
  // The line goes out whole and is flushed at once, so it has left the process even if that ends
  // abruptly next.
  std::fwrite(line.data(), 1, line.size(), traceFile);
  std::fflush(traceFile);
}

}  // namespace detail

bool openTrace(std::string& error) {
  const char* path = std::getenv("QVRT_TRACE");
  if (path == nullptr || *path == '\0') return true;
  // Append mode keeps earlier traces, and "e" closes the file on exec, so a program started later
  // does not inherit it.
  detail::traceFile = std::fopen(path, "ae");
  if (detail::traceFile == nullptr) {
    error = std::string("cannot open the trace file '") + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

void closeTrace() {
  if (detail::traceFile != nullptr) std::fclose(detail::traceFile);
  // With the pointer null, tracing() is false and later trace() calls write nothing.
  detail::traceFile = nullptr;
}

}  // namespace qv
