// The pop-up interface for other programs (interrupt 0x10, AX = 0xEF10) and
// the statements that read its argument and set its result.
#pragma once

#include <cstdint>

#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

struct Kernel;

inline constexpr uint16_t kApiFunction = 0xEF10;
inline constexpr uint16_t kApiCall = 0x5156;   // synchronous: served now or AX = 0
inline constexpr uint16_t kApiQueue = 0x5157;  // queued when it cannot be served now
inline constexpr uint16_t kApiServed = 0x4F4B;

// The API branch of the video services hook.
void popUpApi(Kernel& k, Registers& r);

// Writes the program's result into the free space above the heap, which
// nothing touches while the kernel is popped down, for the caller to read:
// its address and (as much as fits) its length.
FarPtr placeApiResult(Kernel& k, uint16_t& length);

void opGetApiArgument(Kernel& k);  // 0xA4
void opSetApiResult(Kernel& k);    // 0xB9

}  // namespace qv
