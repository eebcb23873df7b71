// FMT(value, format): the format's first two characters choose the conversion.
//
//   "T$"  time number -> time text        "$T"  time text -> time number
//   "D$"  date number -> date text        "$D"  date text -> date number
//   "N" and up to 5 flags ($ + , < and one digit): number formatting
//   "L", "R", "C" and a width, optionally "<c>" at the end: justification
//
// The four time and date conversions never fail on a bad value: they give the
// empty string. The small edition has only justification; every other format
// there is error 34 after the format is popped.
#include "kernel/expr/fmt.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/number_text.h"
#include "kernel/expr/numeric_functions.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr size_t kNumberFormatMax = 6;  // "N" and five flags
constexpr uint16_t kMostDecimals = 7;   // the digits 8 and 9 count as 7
constexpr uint32_t kWidestField = 0xFFFF;

struct NumberFlags {
  bool currency = false;   // "$"
  bool plus = false;       // "+"
  bool thousands = false;  // ","
  bool brackets = false;   // "<"
  int decimals = -1;       // a digit, -1 when none
};

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool parseNumberFlags(std::string_view flags, NumberFlags& out) {
  for (const char c : flags) {
    switch (c) {
      case '$': out.currency = true; break;
      case '+': out.plus = true; break;
      case ',': out.thousands = true; break;
      case '<': out.brackets = true; break;
      default:
        if (!isDigit(c) || out.decimals >= 0) return false;
        out.decimals = std::min<int>(c - '0', kMostDecimals);
    }
  }
  return true;
}

// The first "." or "E" of a number's text is an "E": exponent form.
bool inExponentForm(const std::string& text) {
  const size_t at = text.find_first_of(".E");
  return at != std::string::npos && text[at] == 'E';
}

// The text of a formatted number, from the plain text of the (rounded) value.
std::string decorateNumber(std::string text, const NumberFlags& f) {
  if (f.decimals > 0 && !inExponentForm(text)) {
    size_t point = text.find('.');
    if (point == std::string::npos) {
      point = text.size();
      text += '.';
    }
    while (text.size() - point - 1 < static_cast<size_t>(f.decimals)) text += '0';
  }
  const bool negative = !text.empty() && text[0] == '-';
  if (f.thousands && !inExponentForm(text)) {
    const size_t point = text.find('.');
    const size_t integerEnd = point == std::string::npos ? text.size() : point;
    const size_t integerStart = negative ? 1 : 0;
    for (size_t at = integerEnd; at >= integerStart + 4; at -= 3) text.insert(at - 3, 1, ',');
  }
  if (f.plus && !negative) text.insert(0, 1, '+');
  if (f.currency) {
    if (f.brackets && negative)
      text[0] = '$';
    else
      text.insert(0, 1, '$');
  }
  if (f.brackets && negative) {
    if (f.currency)
      text.insert(0, 1, '<');
    else
      text[0] = '<';
    text += '>';
  }
  return text;
}

// "N": a text that is no number is the result unchanged.
void formatNumber(Kernel& k, const NumberFlags& flags) {
  if (!popValue(k, true)) return;
  Operand x = k.opB;
  if (x.kind == kKindString) {
    pushReference(k, static_cast<uint8_t>(x.variable), x.index);
    return;
  }
  if (flags.decimals >= 0 && x.kind == kKindReal &&
      !roundToDecimals(k, x.real, static_cast<uint16_t>(flags.decimals), x.real))
    return;
  if (!(x.kind == kKindInteger ? pushInteger(k, x.integer) : pushReal(k, x.real))) return;
  if (!popText(k)) return;
  pushText(k, decorateNumber(std::string(workText(k)), flags));
}

// "L", "R", "C": the value's text cut to the width and filled out to it.
void justify(Kernel& k, const std::string& format) {
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
  uint32_t width = 0;
  for (size_t i = 1; i < format.size() && isDigit(format[i]); ++i)
    width = std::min(kWidestField, width * 10 + static_cast<uint32_t>(format[i] - '0'));
  const size_t n = format.size();
  const char fill = n >= 3 && format[n - 3] == '<' && format[n - 1] == '>' ? format[n - 2] : ' ';
  TextArgument arg;
  if (!popTextArgument(k, arg)) return;
  std::string text(textOf(k, arg).substr(0, width));
  const size_t padding = width - text.size();
  switch (kind) {
    case 'L': text.append(padding, fill); break;
    case 'R': text.insert(0, padding, fill); break;
    default: text.insert(0, padding / 2, fill); text.append(padding - padding / 2, fill);
  }
  pushText(k, text);
}

bool isJustification(const std::string& format) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
  return (c == 'L' || c == 'R' || c == 'C') && isDigit(format[1]);
}

void pushOptionalText(Kernel& k, const std::optional<std::string>& text) {
  pushText(k, text.value_or(std::string()));
}

void pushOptionalNumber(Kernel& k, const std::optional<uint32_t>& number) {
  if (number)
    pushUnsignedLong(k, *number);
  else
    pushText(k, std::string());
}

}  // namespace

void opFMT(Kernel& k) {
  if (!popText(k)) return;
  const std::string format(workText(k));
  if (format.size() < 2) return void(fail(k, err::kInvalidFmtConversion));
  if (isJustification(format)) return justify(k, format);
  if (k.edition == Edition::Small) return void(fail(k, err::kInvalidFmtConversion));

  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
  const char second = static_cast<char>(std::toupper(static_cast<unsigned char>(format[1])));
  uint32_t number = 0;
  if (first == 'T' && second == '$') {
    if (popUnsignedLong(k, number)) pushOptionalText(k, formatTimeNumber(number));
  } else if (first == 'D' && second == '$') {
    if (popUnsignedLong(k, number)) pushOptionalText(k, formatDateNumber(number));
  } else if (first == '$' && (second == 'T' || second == 'D')) {
    TextArgument arg;
    if (!popTextArgument(k, arg)) return;
    const std::string_view text = textOf(k, arg);
    pushOptionalNumber(k, second == 'T' ? readTimeText(text) : readDateText(text));
  } else if (first == 'N' && format.size() <= kNumberFormatMax) {
    NumberFlags flags;
    if (!parseNumberFlags(std::string_view(format).substr(1), flags))
      return void(fail(k, err::kInvalidFmtConversion));
    formatNumber(k, flags);
  } else {
    fail(k, err::kInvalidFmtConversion);
  }
}

}  // namespace qv
