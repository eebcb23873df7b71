// screenControl and cursorControl: the control sequences that console output
// obeys when the texts are printed.
#include <cstdint>
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"
#include "kernel/screen/control_codes.h"

namespace qv {

namespace {

// The attributes that screenControl -4 down to -11 select.
constexpr uint8_t kAttributes[] = {0x07, 0x70, 0x0F, 0x7F, 0x87, 0xF0, 0x8F, 0xFF};

std::string controlSequence(int16_t n) {
  if (n >= 0) return {control::kCursorToColumn, static_cast<char>(n & 0xFF)};
  switch (n) {
    case -1: return {control::kClearWindow};
    case -2: return {control::kHome};
    case -3: return {control::kClearToEndOfLine};
    default: break;
  }
  if (n <= -4 && n >= -11) return {control::kSetAttribute, static_cast<char>(kAttributes[-n - 4])};
  if (n <= -20 && n >= -25)
    return {control::kSetAttribute, static_cast<char>(-n - 19)};  // 0x01..0x06
  return {};
}

}  // namespace

//   n >= 0    column n mod 256     -1  clear window   -2  home   -3  clear to end of line
//   -4..-11   attributes 07 70 0F 7F 87 F0 8F FF      -20..-25  attributes 01..06
//   any other negative n: the empty text
void opScreenControl(Kernel& k) {
  int16_t n = 0;
  if (popInteger(k, n)) pushText(k, controlSequence(n));
}

// column, row -> 0x0E, column mod 256, row mod 256.
void opCursorControl(Kernel& k) {
  uint16_t row = 0, column = 0;
  if (!popCount(k, row) || !popCount(k, column)) return;
  pushText(k, std::string{control::kCursorTo, static_cast<char>(column & 0xFF),
                          static_cast<char>(row & 0xFF)});
}

}  // namespace qv
