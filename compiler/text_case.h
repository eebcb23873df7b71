// Names are read without regard to case: the lower-case key of a name, and
// the upper-case form the built-in tables are written in.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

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

}  // namespace qv::basic
