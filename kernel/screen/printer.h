// Printer output: the bytes of PRINT sent one at a time through the BIOS
// printer service, with the printer column and the line break at the width.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct Kernel;

inline constexpr uint8_t kPrinterTimeout = 0x01;  // status bit the kernel looks at

// Sends the bytes; returns the status of the last printer call (0 for no
// bytes). Stops at the first time-out.
uint8_t printText(Kernel& k, const uint8_t* text, uint16_t length);
uint8_t printText(Kernel& k, std::string_view text);

}  // namespace qv
