// The resident kernel's calls into the virtual PC's DOS and BIOS.
#pragma once

#include <string_view>

#include "kernel/platform/registers.h"

namespace qv {

struct Kernel;

// Interrupt 0x21 with the registers as given.
void callDos(Kernel& k, Registers& r);
// Text on DOS standard output through function 0x09 (the "$" is added).
void printDollar(Kernel& k, std::string_view text);
// The handler the kernel found on `vector` at install (the vector itself
// before install): how the kernel's own BIOS calls bypass its hooks.
void callInstallTime(Kernel& k, uint8_t vector, Registers& r);

}  // namespace qv
