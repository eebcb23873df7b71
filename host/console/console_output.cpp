// The kernel's console stream to UTF-8 lines.
#include "host/console/console_output.h"

#include <cstdint>

#include "host/cp437.h"

namespace qv {

// Translates the stream one byte at a time, keeping a held-back carriage return and a 00 prefix in
// members, so that a pair split between two calls comes out the same as an unsplit one.
std::string ConsoleOutput::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (pendingCr_ && !escape_) {
      pendingCr_ = false;
      // CR LF becomes LF alone, while CR before an A stays, giving CR and A.
      if (c != '\n') out.push_back('\r');
    }
    if (escape_) {
      escape_ = false;
      cp437::appendUtf8(out, cp437::glyph(b));
    } else if (b == 0) {
      escape_ = true;
    } else if (c == '\r') {
      pendingCr_ = true;
    } else if (c == '\n' || c == '\b') {
      out.push_back(c);
    } else {
      cp437::appendUtf8(out, cp437::glyph(b));
    }
  }
  return out;
}

std::string ConsoleOutput::finish() {
  std::string out = pendingCr_ ? "\r" : "";
  pendingCr_ = escape_ = false;
  return out;
}

}  // namespace qv
