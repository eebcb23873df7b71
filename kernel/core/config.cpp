/*
 * Reads and replaces the command text in its fixed buffer.
 */
#include "kernel/core/config.h"

#include <algorithm>
#include <cstring>

namespace qv {

std::string_view KernelConfig::command() const {
  // A buffer without a NUL yields all 255 characters.
  return std::string_view(commandBuffer.data(),
                          strnlen(commandBuffer.data(), commandBuffer.size()));
}

void KernelConfig::setCommand(std::string_view line) {
  // The zeros end the text; the copy adds no NUL.
  commandBuffer.fill(0);
  std::copy_n(line.begin(), std::min(line.size(), commandBuffer.size() - 1), commandBuffer.begin());
}

}  // namespace qv
