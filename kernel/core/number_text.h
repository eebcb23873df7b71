// Number and text conversion: the canonical text of a real, the decimal text of
// an integer, the reading of a text as a number, and the text work buffer
// through which names and formats reach the statements that need them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Kernel;

// The longest text the work buffer takes; one more byte holds the zero.
inline constexpr size_t kWorkTextMax = 305;

// State kept for the life of the kernel; no reset clears it.
struct NumberTextState {
  // Characters consumed by the most recent textToNumber attempt.
  uint16_t scanLength = 0;
  // The text of the last popText, zero-terminated, and its length.
  std::array<char, kWorkTextMax + 1> workBuffer{};
  uint16_t workLength = 0;
};

// The canonical text of a real: fixed form with at most 7 decimals for
// 1E-7 <= |x| <= 1E15, otherwise 16 significant digits with a three-digit
// exponent ("1.5E+020"). Zero is "0".
std::string numberToText(double x);

// The decimal text of an integer: "-" for negatives, no leading zeros.
std::string integerToText(int16_t value);

// Result of reading one number from the front of a text.
struct NumberScan {
  bool isNumber = false;  // a number was read (it may stop before the end)
  double value = 0.0;
  size_t end = 0;  // position of the first character not consumed
};

// Reads one number from the front of `text` and sets the scan length. A value
// beyond the double range raises error 11 "Overflow": the value is then the
// largest finite double (0 when the scaling underflows); callers check the
// error code.
NumberScan textToNumber(Kernel& k, std::string_view text);

// True when the whole text is one number (the numeric-context rule); the
// value goes to `value`. Sets the scan length like textToNumber, and fails
// with error 11 on an overflowing text (check k.errorCode).
bool isWholeNumber(Kernel& k, std::string_view text, double& value);

// Pops one value in text context into the work buffer: an integer by the
// decimal rule, a real by numberToText, a string unchanged. A text longer than
// 305 characters raises error 10 "Invalid operation".
bool popText(Kernel& k);

// The work buffer's text (without the zero byte) and its zero-terminated form.
std::string_view workText(const Kernel& k);
const char* workTextZ(const Kernel& k);

}  // namespace qv
