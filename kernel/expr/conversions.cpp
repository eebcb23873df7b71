// isNumeric and the base-2 and base-16 conversions.
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/number_text.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr int kBinaryDigitsMax = 32;
constexpr int kHexDigitsMax = 8;

// The digits of value in base 2 or 16, lower-case, without leading zeros.
std::string digitsOf(uint32_t value, unsigned base) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % base]);
    value /= base;
  } while (value != 0);
  return text;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text of 1 to maxDigits digits of the base, else error 10.
void pushDigitsValue(Kernel& k, unsigned base, size_t maxDigits) {
  TextArgument arg;
  if (!popTextArgument(k, arg)) return;
  const std::string_view text = textOf(k, arg);
  if (text.empty() || text.size() > maxDigits) return void(fail(k, err::kInvalidOperation));
  uint32_t value = 0;
  for (const char c : text) {
    const int d = digitValue(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) return void(fail(k, err::kInvalidOperation));
    value = value * base + static_cast<uint32_t>(d);
  }
  pushUnsignedLong(k, value);
}

void pushDigitsText(Kernel& k, unsigned base) {
  uint32_t value = 0;
  if (popUnsignedLong(k, value)) pushText(k, digitsOf(value, base));
}

}  // namespace

// 1 for a number (a text read to its end by textToNumber), else 0; the second
// auxiliary result gets the scan length, which a number operand leaves as the
// last reading of any text made it.
void opIsNumeric(Kernel& k) {
  if (!popValue(k, true)) return;
  const bool number = k.opB.kind != kKindString;
  if (!number && k.opB.stringLength == 0) textToNumber(k, {});  // reads nothing: scan length 0
  k.expr.auxResult2 = k.numbers.scanLength;
  pushInteger(k, number ? 1 : 0);
}

void opBinaryText(Kernel& k) {
  pushDigitsText(k, 2);
}
void opHexText(Kernel& k) {
  pushDigitsText(k, 16);
}
void opBinaryToNumber(Kernel& k) {
  pushDigitsValue(k, 2, kBinaryDigitsMax);
}
void opHexToNumber(Kernel& k) {
  pushDigitsValue(k, 16, kHexDigitsMax);
}

}  // namespace qv
