// The terminal host's trace: when QVRT_TRACE names a file, each decision about
// keys and screens (where a key went, a pop-up and pop-down, a replay, a query
// answered, a resize) is appended to it as a line, with the time, so that a
// user's report of a lost key or a wrong screen can be read. Off, it costs a
// test of a pointer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qv {

// Opens the file QVRT_TRACE names, if any; false when it cannot be opened
// (`error` says why).
bool openTrace(std::string& error);
void closeTrace();

namespace detail {
extern std::FILE* traceFile;
void traceLine(std::string_view what, std::string_view bytes);
}  // namespace detail

inline bool tracing() {
  return detail::traceFile != nullptr;
}
// A line: `what`, then `bytes` written so that controls show (\e, \r, \xNN).
inline void trace(std::string_view what, std::string_view bytes = {}) {
  if (tracing()) detail::traceLine(what, bytes);
}

}  // namespace qv
