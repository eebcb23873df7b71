// What every program's main shares: its --version line, and "insufficient
// memory" with status 1 where an allocation fails instead of an abort.
#pragma once

#include <cstdio>
#include <new>

namespace qv {

// The release, from the project's version (the build defines QV_VERSION).
inline constexpr const char* kQuorvaleVersion = QV_VERSION;

inline void printVersion(const char* program) {
  std::printf("%s (Quorvale) %s\n", program, kQuorvaleVersion);
}

// Runs `body`, the work of `program`'s main, and returns its status.
template <class Body>
int guardedMain(const char* program, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: insufficient memory\n", program);
    return 1;
  }
}

}  // namespace qv
