// Key reading through the keyboard services the kernel found before hooking
// them (so the kernel's own key stuffing and trapping do not apply).
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

// Waits for a key: 0 for an ordinary key (last key byte := its character), 1
// for an extended one (last key byte := its scan code). Returns at once,
// reading nothing, while the pop-down request or the break flag is set.
// Without a virtual PC there is no keyboard: every wait reads Enter.
int getKey(Kernel& k);
// -1 when no key is waiting, otherwise as getKey.
int pollKey(Kernel& k);

}  // namespace qv
