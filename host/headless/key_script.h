// The key script of the headless host: text such as "dir{Enter}{Alt+K}" made
// into the keyboard events a PC keyboard would send, one per idle moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct KeyEvent {
  enum class Kind : uint8_t {
    Code,  // one code on port 0x60 (after an E0 prefix when `extended`)
    Tick,  // one timer tick
  };
  Kind kind = Kind::Code;
  uint8_t code = 0;
  bool extended = false;
  // The BIOS word a make code stores instead of its table's ({Scan:HH}).
  std::optional<uint16_t> word;
  bool operator==(const KeyEvent&) const = default;
};

struct KeyScript {
  std::vector<KeyEvent> events;
  std::string error;  // empty when the whole text was understood
  bool ok() const { return error.empty(); }
};

// Pure: no state, no I/O. The text is UTF-8; characters are typed as their
// code page 437 bytes (a character no key gives is typed with Alt and the
// keypad digits of its code, as on a PC; NUL is Ctrl+2). A line break types
// Enter.
KeyScript parseKeyScript(std::string_view text);

}  // namespace qv
