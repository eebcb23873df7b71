// The time and date conversions of FMT().
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/expr/date_time.h"
#include "kernel/expr/fmt.h"

namespace qv {

namespace {

// One past the last second of a day, 86399 or 23:59:59.
constexpr uint32_t kSecondsPerDay = 86400;
// 1910 is also the lowest year a six-digit date number reaches, as 100101 is 1 January 1910.
constexpr uint16_t kFirstYear = 1910;
constexpr uint16_t kLastYear = 2099;

// Reads characters of a text from the front.
struct Scanner {
  std::string_view text;
  size_t at = 0;

  bool atEnd() const { return at >= text.size(); }
  // The end reads as a null character, so take and skipSpaces stop there without a bounds check of
  // their own.
  char peek() const { return atEnd() ? '\0' : text[at]; }
  // The cast keeps bytes above 127 from reaching isdigit as negative values, for which its
  // behaviour is undefined.
  bool isDigit() const { return !atEnd() && std::isdigit(static_cast<unsigned char>(text[at])); }
  void skipSpaces() {
    while (peek() == ' ') ++at;
  }
  // Up to `most` digits; the count read goes to `count`.
  unsigned digits(size_t most, size_t& count) {
    unsigned value = 0;
    count = 0;
    // Stopping at `most` leaves further digits unread, so "123:" read as a field gives 12 and the
    // separator check then meets the 3.
    while (count < most && isDigit()) {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
      ++count;
    }
    return value;
  }
  // One or two digits, or nothing.
  std::optional<unsigned> field() {
    size_t count = 0;
    const unsigned value = digits(2, count);
    if (count == 0) return std::nullopt;
    return value;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  bool takeSeparator() { return take('/') || take('-'); }
};

}  // namespace

// Each unit is what remains after the larger ones: 45296 gives hour 12, minute 754 - 720 = 34 and
// second 45296 - 2040 - 43200 = 56.
std::optional<std::string> formatTimeNumber(uint32_t seconds) {
  if (seconds >= kSecondsPerDay) return std::nullopt;
  const uint32_t hour = seconds / 3600;
  const uint32_t minute = seconds / 60 - 60 * hour;
  const uint32_t second = seconds - 60 * minute - 3600 * hour;
  return timeText(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                  static_cast<uint8_t>(second));
}

std::optional<uint32_t> readTimeText(std::string_view text) {
  Scanner s{text};
  s.skipSpaces();
  const auto hour = s.field();
  if (!hour || !s.take(':')) return std::nullopt;
  const auto minute = s.field();
  if (!minute || !s.take(':')) return std::nullopt;
  const auto second = s.field();
  if (!second) return std::nullopt;
  s.skipSpaces();
  // At the end of the text the letter is the null character, which leaves the 24-hour reading.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.peek())));
  const bool halfDay = letter == 'A' || letter == 'P';
  if (halfDay) {
    ++s.at;
    s.skipSpaces();
    // A or P may end the text by itself; if anything follows, it must begin with M in either case.
    if (!s.atEnd() && !s.take('M') && !s.take('m')) return std::nullopt;
  } else if (!s.atEnd()) {
    return std::nullopt;
  }
  unsigned h = *hour;
  // On the 12-hour clock 12 comes first: 12:05:00 AM becomes hour 0 and 300 seconds, while 12 PM
  // stays 12 and 1 PM becomes 13.
  if (halfDay) {
    if (h < 1 || h > 12) return std::nullopt;
    if (letter == 'P' && h < 12) h += 12;
    if (letter == 'A' && h == 12) h = 0;
  } else if (h > 23) {
    return std::nullopt;
  }
  if (*minute > 59 || *second > 59) return std::nullopt;
  return h * 3600 + *minute * 60 + *second;
}

std::optional<std::string> formatDateNumber(uint32_t number) {
  const std::string digits = std::to_string(number);
  // Six digits cover the years 1910 to 1999, and seven with a leading 1 cover 2000 to 2099.
  if (digits.size() != 6 && !(digits.size() == 7 && digits[0] == '1')) return std::nullopt;
  // The number is (year - 1900) * 10000 + month * 100 + day: 1050312 splits into day 12, month 3
  // and year 105 + 1900 = 2005.
  const uint32_t day = number % 100;
  const uint32_t month = number / 100 % 100;
  const uint32_t year = number / 10000 + 1900;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return dateText(static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                  static_cast<uint8_t>(day));
}

std::optional<uint32_t> readDateText(std::string_view text) {
  Scanner s{text};
  s.skipSpaces();
  const auto month = s.field();
  if (!month || !s.takeSeparator()) return std::nullopt;
  const auto day = s.field();
  if (!day || !s.takeSeparator()) return std::nullopt;
  size_t count = 0;
  // Reading up to five digits lets the count tell a four-digit year from a longer one, which is
  // refused.
  unsigned year = s.digits(5, count);
  if (count != 2 && count != 4) return std::nullopt;
  s.skipSpaces();
  if (!s.atEnd()) return std::nullopt;
  // Two digits mean the 1900s, so "10" is 1910, but "09" becomes 1909 and fails the range check
  // below.
  if (count == 2) year += 1900;
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return dateNumber(static_cast<uint16_t>(year), static_cast<uint8_t>(*month),
                    static_cast<uint8_t>(*day));
}

}  // namespace qv
