/*
 * Converts strings, reals and integers between their values and the spelling used in assembly
 * text. The assembler reads with the parsers and the disassembler writes with the formatters, so a
 * written value must read back to the same bytes.
 */
#include "tools/lib/text_form.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qv {

std::string quoteText(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out.push_back(static_cast<char>(c));
        } else {
          // Two digits are always written and unquoteText() reads exactly two, so a digit that
          // follows in the text is not swallowed.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Reads one quoted text at the start of the input. consumed is set only on success and counts both
// quotes: "a\x41b" gives aAb and 8. What follows the closing quote is left to the caller.
std::optional<std::string> unquoteText(std::string_view in, size_t& consumed, std::string& error) {
  if (in.empty() || in[0] != '"') {
    error = "expected a quoted text";
    return std::nullopt;
  }
  std::string out;
  size_t i = 1;
  while (i < in.size() && in[i] != '"') {
    char c = in[i++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last character ends up as an unterminated text below.
    if (i >= in.size()) break;
    char e = in[i++];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case 'x': {
        int hi = i < in.size() ? hexDigit(in[i]) : -1;
        int lo = i + 1 < in.size() ? hexDigit(in[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x needs two hexadecimal digits";
          return std::nullopt;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default: error = std::string("unknown escape \\") + e; return std::nullopt;
    }
  }
  if (i >= in.size()) {
    error = "unterminated text";
    return std::nullopt;
  }
  consumed = i + 1;
  return out;
}

std::string formatReal(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (!std::isnan(value)) {
    // The shortest text that reads back to the same bits.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec == std::errc()) {
      std::string s(buf, end);
      // A real must not read as an integer: "2" would assemble as an integer push.
      if (s.find_first_of(".e") == std::string::npos) s += ".0";
      return s;
    }
  }
  char buf[32];
  // A NaN is written as its raw bits, since a name such as "nan" would lose the sign and payload.
  std::snprintf(buf, sizeof buf, "=0x%016llX",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  return buf;
}

std::optional<double> parseReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The '=' form gives the bits of the double, not its value: =0x3FF0000000000000 is 1.0. More
  // than 16 digits would not fit and are refused.
  if (text[0] == '=') {
    std::string_view hex = text.substr(1);
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    if (hex.empty() || hex.size() > 16) return std::nullopt;
    uint64_t bits = 0;
    for (char c : hex) {
      int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      bits = bits * 16 + d;
    }
    return std::bit_cast<double>(bits);
  }
  if (equalsNoCase(text, "inf") || equalsNoCase(text, "+inf")) return HUGE_VAL;
  if (equalsNoCase(text, "-inf")) return -HUGE_VAL;
  // Integer spellings come first, so 0x10 reads as 16.0 although the check below refuses
  // hexadecimal floats.
  if (auto i = parseInteger(text)) return static_cast<double>(*i);
  std::string s(text);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The whole text must be used, so "1.5x" is refused.
  if (end != s.c_str() + s.size()) return std::nullopt;
  // strtod also reads "nan" and hexadecimal floats; only plain decimals are reals here.
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || std::strchr("+-.eE", c)))
      return std::nullopt;
  return v;
}

// Reads a character literal, a decimal or a 0x number with an optional sign; anything else gives
// nullopt. Callers check the range they need.
std::optional<int64_t> parseInteger(std::string_view text) {
  if (text.size() == 3 && text[0] == '\'' && text[2] == '\'')
    return static_cast<unsigned char>(text[1]);
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  // Asks for a digit after the prefix; a bare "0x" stays decimal and fails at the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // Eighteen decimal digits fit in 64 bits; a hexadecimal number that does not is caught by
  // from_chars.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace qv
