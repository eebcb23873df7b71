#include "kernel/screen/printer.h"

#include <algorithm>

#include "kernel/core/value_stack.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"

namespace qv {
namespace {

// BIOS printer function 0: one byte to printer n; no printer is a time-out.
uint8_t printByte(Kernel& k, uint8_t b) {
  if (!k.machine) return kPrinterTimeout;
  Registers r;
  r.ax = b;  // AH = 0
  r.dx = k.screen.printer.port;
  k.machine->interrupt(0x17, r);
  return r.ah();
}

}  // namespace

uint8_t printText(Kernel& k, const uint8_t* text, uint16_t length) {
  PrinterState& p = k.screen.printer;
  uint8_t status = 0;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t b = text[i];
    if (b >= 0x20) ++p.column;
    if (b == 0x0D) p.column = 0;
    status = printByte(k, b);
    if (status & kPrinterTimeout) return status;
    if (p.width != 0 && p.column >= p.width) {
      printByte(k, 0x0D);
      status = printByte(k, 0x0A);
      p.column = 0;
    }
  }
  return status;
}

uint8_t printText(Kernel& k, std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 0xFFFF);
  return printText(k, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(n));
}

// 0xCD / 0xCE: PRINT to the printer or to the screen.
void opPrinterOn(Kernel& k) {
  k.interp.printerOutput = 1;
}
void opPrinterOff(Kernel& k) {
  k.interp.printerOutput = 0;
}

// 0xAC: printer width := count; 0 switches the line break off.
void opPrinterWidth(Kernel& k) {
  uint16_t width = 0;
  if (popCount(k, width)) k.screen.printer.width = width;
}

}  // namespace qv
