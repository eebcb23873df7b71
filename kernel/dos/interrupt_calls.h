// The kernel's calls into the virtual PC's DOS and BIOS: interrupt 0x21, the
// interrupt vectors, the "$" texts, and the BIOS as it was before the kernel
// hooked it.
#pragma once

#include <string_view>

#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

struct Kernel;

// Interrupt 0x21 with the registers as given.
void callDos(Kernel& k, Registers& r);
// DOS 0x35 and 0x25.
FarPtr getVector(Kernel& k, uint8_t n);
void setVector(Kernel& k, uint8_t n, FarPtr at);
// Text on DOS standard output through function 0x09 (the "$" is added).
void printDollar(Kernel& k, std::string_view text);
// The handler the kernel found on `vector` at install (the vector itself
// before install): how the kernel's own BIOS calls bypass its hooks.
void callInstallTime(Kernel& k, uint8_t vector, Registers& r);

}  // namespace qv
