#include "host/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/cp437.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {

namespace {

using namespace pckey;

constexpr unsigned kMaxTicks = 1000000;
constexpr uint8_t kNoKeyCode = 0x00;  // the keyboard's overrun code, made by no key

struct Key {
  uint8_t scan = 0;
  bool extended = false;
  std::optional<uint16_t> word;
};

class Builder {
 public:
  explicit Builder(std::vector<KeyEvent>& out) : out_(out) {}

  void code(Key k, bool release) {
    KeyEvent e;
    e.code = static_cast<uint8_t>(k.scan | (release ? kBreakBit : 0));
    e.extended = k.extended;
    if (!release) e.word = k.word;
    out_.push_back(e);
  }
  // Modifiers press before the key, in order, and release after it in reverse.
  void press(Key k, const std::vector<uint8_t>& modifiers = {}) {
    for (uint8_t m : modifiers) code({m}, false);
    code(k, false);
    code(k, true);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) code({*it}, true);
  }
  // One event per tick; the whole script waits at most kMaxTicks (a day is
  // 1.6 million), which also bounds the events a short text can make.
  bool ticks(unsigned n) {
    if (n > kMaxTicks - ticks_) return false;
    ticks_ += n;
    out_.insert(out_.end(), n, KeyEvent{KeyEvent::Kind::Tick});
    return true;
  }

  // A code page 437 byte typed by its key, or with Alt and the keypad digits.
  bool typeByte(uint8_t byte) {
    if (auto k = keyForChar(byte)) {
      if (k->shift) {
        press({k->scan}, {kLeftShift});
      } else {
        press({k->scan});
      }
      return true;
    }
    if (byte == 0) {
      // NUL is Ctrl+2 (Ctrl+@) on a PC: the word 0300.
      press({0x03}, {kCtrl});
      return true;
    }
    static constexpr uint8_t kPadDigit[] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                            0x4C, 0x4D, 0x47, 0x48, 0x49};
    code({kAlt}, false);
    std::string digits = std::to_string(byte);
    for (char d : digits) press({kPadDigit[d - '0']});
    code({kAlt}, true);
    return true;
  }

 private:
  std::vector<KeyEvent>& out_;
  unsigned ticks_ = 0;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool parseNumber(std::string_view text, int base, unsigned max, unsigned& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc{} && end == text.data() + text.size() && value <= max;
}

struct Named {
  std::string_view name;
  uint8_t scan;
  bool extended;
  uint8_t modifier;  // 0 for none
};

constexpr Named kNamed[] = {
    {"Enter", kEnter, false, 0},
    {"Esc", kEsc, false, 0},
    {"Tab", kTab, false, 0},
    {"Bksp", kBackspace, false, 0},
    {"Del", kDel, true, 0},
    {"Ins", kIns, true, 0},
    {"Home", kHome, true, 0},
    {"End", kEnd, true, 0},
    {"PgUp", kPgUp, true, 0},
    {"PgDn", kPgDn, true, 0},
    {"Up", kUp, true, 0},
    {"Down", kDown, true, 0},
    {"Left", kLeft, true, 0},
    {"Right", kRight, true, 0},
    {"CtrlLeft", kLeft, true, kCtrl},
    {"CtrlRight", kRight, true, kCtrl},
    {"CtrlHome", kHome, true, kCtrl},
    {"CtrlEnd", kEnd, true, kCtrl},
    {"HotKey", kPad5, false, 0},
    {"Shift+HotKey", kPad5, false, kLeftShift},
    {"NumLock", kNumLock, false, 0},
    {"Break", kScrollLock, true, kCtrl},
    {"F11", kF11, false, 0},
    {"F12", kF12, false, 0},
};

// A key by its name alone: the table's keys without a modifier, F1 to F10.
std::optional<Key> plainNamedKey(std::string_view name) {
  for (const Named& n : kNamed) {
    if (n.modifier == 0 && equalsNoCase(name, n.name)) return Key{n.scan, n.extended};
  }
  unsigned v = 0;
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') &&
      parseNumber(name.substr(1), 10, 10, v) && v >= 1) {
    return Key{static_cast<uint8_t>(kF1 + v - 1)};
  }
  return std::nullopt;
}

// Modifiers before a key: "Shift+", "Ctrl+" and "Alt+" in any order, each
// held around the key ({Alt+End}, {Ctrl+Alt+F1}); with Ctrl or Alt the key
// may also be a character, typed by the key that gives it ({Alt+K}, {Ctrl+[},
// {Alt+~} with Shift as that key needs).
bool modified(Builder& b, std::string_view name) {
  static constexpr std::pair<std::string_view, uint8_t> kPrefixes[] = {
      {"Shift+", kLeftShift}, {"Ctrl+", kCtrl}, {"Alt+", kAlt}};
  std::vector<uint8_t> mods;
  bool progress = true;
  while (progress) {
    progress = false;
    for (auto [prefix, code] : kPrefixes) {
      if (name.size() > prefix.size() && equalsNoCase(name.substr(0, prefix.size()), prefix) &&
          std::find(mods.begin(), mods.end(), code) == mods.end()) {
        mods.push_back(code);
        name.remove_prefix(prefix.size());
        progress = true;
      }
    }
  }
  if (mods.empty()) return false;
  if (auto k = plainNamedKey(name)) {
    b.press(*k, mods);
    return true;
  }
  bool shiftOnly = mods.size() == 1 && mods[0] == kLeftShift;
  if (name.size() != 1 || shiftOnly) return false;
  auto c = static_cast<uint8_t>(name[0]);
  if (std::isalpha(c)) c = static_cast<uint8_t>(std::tolower(c));
  auto k = keyForChar(c);
  if (!k || c < 0x20) return false;
  if (k->shift && std::find(mods.begin(), mods.end(), kLeftShift) == mods.end()) {
    mods.push_back(kLeftShift);
  }
  b.press({k->scan}, mods);
  return true;
}

// One {name}: false with a message when it is not a key of the script.
bool named(Builder& b, std::string_view name, std::string& error) {
  for (const Named& n : kNamed) {
    if (n.modifier == 0 || !equalsNoCase(name, n.name)) continue;
    b.press({n.scan, n.extended}, {n.modifier});
    return true;
  }
  if (auto k = plainNamedKey(name)) {
    b.press(*k);
    return true;
  }
  if (modified(b, name)) return true;
  unsigned v = 0;
  auto colon = name.find(':');
  if (colon != std::string_view::npos) {
    std::string_view kind = name.substr(0, colon), arg = name.substr(colon + 1);
    if (equalsNoCase(kind, "Scan")) {
      if (!parseNumber(arg, 16, 0xFF, v) || v == 0 || arg.size() > 2) {
        error = "bad scan code in {" + std::string(name) + "} (01 to FF, hexadecimal)";
        return false;
      }
      const auto word = static_cast<uint16_t>(v << 8);
      if (v < kBreakBit) {
        b.press({static_cast<uint8_t>(v), false, word});
      } else {
        // Codes from 80 (Alt+9, Ctrl+PgUp, F11, ...) would read as break codes
        // on port 0x60: the key comes with a code no key makes, and no release.
        b.code({kNoKeyCode, false, word}, false);
      }
      return true;
    }
    if (equalsNoCase(kind, "Char")) {
      if (!parseNumber(arg, 16, 0xFF, v) || arg.size() > 2) {
        error = "bad character code in {" + std::string(name) + "} (00 to FF, hexadecimal)";
        return false;
      }
      return b.typeByte(static_cast<uint8_t>(v));
    }
    if (equalsNoCase(kind, "Wait")) {
      if (!parseNumber(arg, 10, kMaxTicks, v) || arg.size() > 7) {
        error = "bad tick count in {" + std::string(name) + "} (decimal, at most 1000000)";
        return false;
      }
      if (!b.ticks(v)) {
        error = "more than 1000000 ticks of waiting in the script";
        return false;
      }
      return true;
    }
  }
  error = "unknown key {" + std::string(name) + "}";
  return false;
}

}  // namespace

KeyScript parseKeyScript(std::string_view text) {
  KeyScript script;
  Builder b(script.events);
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '{') {
      if (pos + 1 < text.size() && text[pos + 1] == '{') {
        b.typeByte('{');
        pos += 2;
        continue;
      }
      size_t close = text.find('}', pos + 1);
      if (close == std::string_view::npos) {
        script.error = "unclosed { at offset " + std::to_string(pos);
        return script;
      }
      if (!named(b, text.substr(pos + 1, close - pos - 1), script.error)) {
        script.error += " at offset " + std::to_string(pos);
        return script;
      }
      pos = close + 1;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // A line break (LF, CR or CR LF) types Enter.
      b.press({kEnter});
      pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
      continue;
    }
    size_t at = pos;
    char32_t cp = cp437::decodeUtf8(text, pos);
    auto byte = cp437::fromUnicode(cp);
    if (!byte && cp < 0x20) byte = static_cast<uint8_t>(cp);
    if (!byte || !b.typeByte(*byte)) {
      script.error = "no key types the character at offset " + std::to_string(at);
      return script;
    }
  }
  return script;
}

}  // namespace qv
