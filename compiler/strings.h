// Small text helpers of the compiler. Names are read without regard to case:
// the lower-case key of a name, and the upper-case form the built-in tables
// are written in.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace qv::basic {

inline std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

inline std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The pieces of `text` between the separators, each without its leading
// spaces; an empty text has no pieces.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace qv::basic
