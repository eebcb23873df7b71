#include "host/kernel_entry.h"

#include <algorithm>
#include <vector>

#include "kernel/kernel.h"

namespace qv {

namespace {
ProcessMain& slot() {
  // Built on first use, so registration does not depend on static initialisation order.
  static ProcessMain entry;
  return entry;
}
std::vector<std::weak_ptr<Kernel>>& kernels() {
  static std::vector<std::weak_ptr<Kernel>> noted;
  return noted;
}
}  // namespace

void registerKernelEntry(ProcessMain entry) {
  slot() = std::move(entry);
}
const ProcessMain& kernelEntry() {
  return slot();
}

void noteKernel(const std::shared_ptr<Kernel>& kernel) {
  // Dropping expired entries here keeps the list from growing with each restart.
  std::erase_if(kernels(), [](const std::weak_ptr<Kernel>& k) { return k.expired(); });
  kernels().push_back(kernel);
}
bool kernelProgramRunning() {
  return std::ranges::any_of(kernels(), [](const std::weak_ptr<Kernel>& w) {
    // The lock keeps the kernel alive while its flag is read.
    const std::shared_ptr<Kernel> k = w.lock();
    return k && k->interp.running;
  });
}

bool kernelMayTakeText() {
  return std::ranges::any_of(kernels(), [](const std::weak_ptr<Kernel>& w) {
    const std::shared_ptr<Kernel> k = w.lock();
    if (!k) return false;
    // Text keys have make codes below F1's (0x3B) and characters; a keypad
    // code comes with Alt held, which no hot key of the keypad accepts.
    const ResidentState& rs = k->resident;
    return k->interp.running || rs.hotKeyKind == 1 || (rs.hotKeyKind == 2 && rs.hotKeyCode < 0x3B);
  });
}

}  // namespace qv
