#include "host/kernel_entry.h"

namespace qv {

namespace {
ProcessMain& slot() {
  static ProcessMain entry;
  return entry;
}
}  // namespace

void registerKernelEntry(ProcessMain entry) {
  slot() = std::move(entry);
}
const ProcessMain& kernelEntry() {
  return slot();
}

}  // namespace qv
