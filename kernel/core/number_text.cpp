#include "kernel/core/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kernel/core/errors.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr double kFixedMin = 0.0000001;  // below this (and above kFixedMax) the exponent form
constexpr double kFixedMax = 1E15;
constexpr int kFixedDecimals = 7;

// The significant digits and the decimal exponent of a positive finite real,
// correctly rounded to `digits` digits: a = 0.d1d2... x 10^(exponent + 1).
struct Decimal {
  std::string digits;
  int exponent;
};

Decimal decimalDigits(double a, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, a);
  Decimal d{{}, 0};
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits.push_back(*p);
  d.exponent = std::atoi(p + 1);
  return d;
}

// Fixed form: 17 significant digits, rounded half up to 7 decimals, trailing
// zeros and a bare "." removed.
std::string fixedForm(double a) {
  const Decimal d = decimalDigits(a, 17);
  const int pointAt = d.exponent + 1;  // digits before the decimal point
  std::string whole, fraction;
  if (pointAt > 0) {
    whole = d.digits.substr(0, pointAt);
    fraction = d.digits.substr(pointAt);
  } else {
    whole = "0";
    fraction = std::string(-pointAt, '0') + d.digits;
  }
  if (fraction.size() < kFixedDecimals + 1) fraction.resize(kFixedDecimals + 1, '0');
  const bool roundUp = fraction[kFixedDecimals] >= '5';
  std::string number = whole + fraction.substr(0, kFixedDecimals);
  if (roundUp) {
    int i = static_cast<int>(number.size()) - 1;
    while (i >= 0 && number[i] == '9') number[i--] = '0';
    if (i >= 0)
      ++number[i];
    else
      number.insert(number.begin(), '1');
  }
  std::string text = number.substr(0, number.size() - kFixedDecimals);
  std::string decimals = number.substr(number.size() - kFixedDecimals);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

// Exponent form: one digit, ".", 15 digits without trailing zeros, "E", the
// sign and three exponent digits.
std::string exponentForm(double a) {
  const Decimal d = decimalDigits(a, 16);
  std::string text(1, d.digits[0]);
  std::string rest = d.digits.substr(1);
  while (!rest.empty() && rest.back() == '0') rest.pop_back();
  if (!rest.empty()) text += "." + rest;
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%03d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string numberToText(double x) {
  const double a = std::fabs(x);
  if (a == 0.0) return "0";
  // Checked arithmetic never makes these; a real literal in the byte code can.
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  const std::string magnitude = (a < kFixedMin || a > kFixedMax) ? exponentForm(a) : fixedForm(a);
  return std::signbit(x) ? "-" + magnitude : magnitude;
}

std::string integerToText(int16_t value) {
  return std::to_string(value);
}

// The reading runs a small state machine: S after the sign, I integer digits,
// F fraction digits, L after a leading "." with no digit yet, E after the
// exponent letter, G after the exponent's sign, X exponent digits. The value
// is accumulated digit by digit as (v * 10 + c) - 48 and scaled once at the end
// by a power of ten.
NumberScan textToNumber(Kernel& k, std::string_view text) {
  enum class State { S, I, F, L, E, G, X };
  NumberScan scan;
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || !(isDigit(text[pos]) || text[pos] == '.')) {
    k.numbers.scanLength = static_cast<uint16_t>(pos);
    scan.end = pos;
    return scan;
  }

  State state = State::S;
  double v = 0.0;
  int32_t f = 0;     // fraction digits
  int16_t e = 0;     // exponent digits, accumulated in 16 bits
  int16_t sign = 1;  // the exponent's sign
  bool malformed = false;
  for (;; ++pos) {
    const bool atEnd = pos >= text.size();
    const char c = atEnd ? '\0' : text[pos];
    const bool digit = !atEnd && isDigit(c);
    const bool letterE = c == 'E' || c == 'e';
    const bool point = c == '.';
    const bool signChar = c == '+' || c == '-';
    bool ends = false;
    switch (state) {
      case State::S:
        if (digit) {
          v = c - '0';
          state = State::I;
        } else if (point) {
          state = State::L;
        } else {
          malformed = true;
        }
        break;
      case State::I:
      case State::F:
        if (digit) {
          v = (v * 10.0 + c) - 48.0;
          if (state == State::F) ++f;
        } else if (letterE) {
          state = State::E;
        } else if (point && state == State::I) {
          state = State::F;
        } else if (point) {
          malformed = true;
        } else {
          ends = true;
        }
        break;
      case State::L:
        if (digit) {
          v = c - '0';
          f = 1;
          state = State::F;
        } else {
          malformed = true;
        }
        break;
      case State::E:
        if (digit) {
          e = static_cast<int16_t>(c - '0');
          state = State::X;
        } else if (signChar) {
          sign = c == '-' ? -1 : 1;
          state = State::G;
        } else {
          malformed = true;
        }
        break;
      case State::G:
        if (digit) {
          e = static_cast<int16_t>(c - '0');
          state = State::X;
        } else {
          malformed = true;
        }
        break;
      case State::X:
        if (digit) {
          e = static_cast<int16_t>(e * 10 + (c - '0'));
        } else if (letterE || point) {
          malformed = true;
        } else {
          ends = true;
        }
        break;
    }
    if (malformed) {
      // The offending character (the end counts as one) and the one before it
      // are not consumed.
      k.numbers.scanLength = static_cast<uint16_t>(pos - 1);
      scan.end = pos - 1;
      return scan;
    }
    if (ends) break;
  }

  const int32_t exponent = (state == State::X ? sign * int32_t{e} : 0) - f;
  k.numbers.scanLength = static_cast<uint16_t>(pos);
  scan.end = pos;
  scan.isNumber = true;
  double value = v;
  bool overflow = std::isinf(v);  // more digits than a double can count
  if (!overflow && exponent != 0) {
    const double scale = std::pow(10.0, exponent);
    if (std::isinf(scale)) {
      overflow = true;
    } else if (scale < std::numeric_limits<double>::min()) {
      // The power function underflows: reported as an overflow, value 0.
      scan.value = 0.0;
      fail(k, err::kOverflow);
      return scan;
    } else {
      value = v * scale;
      overflow = std::isinf(value);
    }
  }
  if (overflow) value = std::numeric_limits<double>::max();
  scan.value = negative ? -value : value;
  if (overflow) fail(k, err::kOverflow);
  return scan;
}

bool isWholeNumber(Kernel& k, std::string_view text, double& value) {
  const NumberScan scan = textToNumber(k, text);
  if (!scan.isNumber || scan.end != text.size()) return false;
  value = scan.value;
  return true;
}

bool popText(Kernel& k) {
  if (!popValue(k, false)) return false;
  const Operand& x = k.opB;
  std::string converted;
  const char* text = nullptr;
  size_t length = 0;
  if (x.kind == kKindString) {
    length = x.stringLength;
    if (length > 0) text = reinterpret_cast<const char*>(dataAt(k, x.stringAddress));
  } else {
    converted = x.kind == kKindInteger ? integerToText(x.integer) : numberToText(x.real);
    text = converted.data();
    length = converted.size();
  }
  if (length > kWorkTextMax) return fail(k, err::kInvalidOperation);
  if (length > 0) std::memcpy(k.numbers.workBuffer.data(), text, length);
  k.numbers.workBuffer[length] = '\0';
  k.numbers.workLength = static_cast<uint16_t>(length);
  return true;
}

std::string_view workText(const Kernel& k) {
  return {k.numbers.workBuffer.data(), k.numbers.workLength};
}

const char* workTextZ(const Kernel& k) {
  return k.numbers.workBuffer.data();
}

}  // namespace qv
