// The kernel: one object holding the state of every subsystem, passed to every
// operation. A test can make as many as it likes.
#pragma once

#include <cstdint>

namespace qv {

enum class Edition : uint8_t { Full, Small };

struct Kernel {
  explicit Kernel(Edition e = Edition::Full) : edition(e) {}

  const Edition edition;
  uint8_t errorCode = 0;  // the run-time error of the last opcode, 0 for none
};

}  // namespace qv
