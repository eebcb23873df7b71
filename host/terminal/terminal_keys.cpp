#include "host/terminal/terminal_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/cp437.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {

namespace {

using namespace pckey;

constexpr char kEscByte = 0x1B;
constexpr size_t kMaxReply = 4096;                   // longer control strings are not waited for
constexpr size_t kMaxSequence = 32;                  // longer "sequences" are not sequences
constexpr std::string_view kPasteEnd = "\x1b[201~";  // after CSI 200 ~ began a paste

// Modifier bits of the xterm parameter m: m - 1 = Shift 1 | Alt 2 | Ctrl 4.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// A key of the cursor block, the function row or the keypad centre.
struct NamedKey {
  const char* name;  // the key script's name
  bool cursorBlock;  // arrows, Home, End, PgUp, PgDn, Ins, Del
};

constexpr NamedKey keyUp{"Up", true}, keyDown{"Down", true}, keyRight{"Right", true},
    keyLeft{"Left", true}, keyHome{"Home", true}, keyEnd{"End", true}, keyIns{"Ins", true},
    keyDel{"Del", true}, keyPgUp{"PgUp", true}, keyPgDn{"PgDn", true}, keyHot{"HotKey", false};

NamedKey functionKey(int n) {
  static const char* names[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                "F7", "F8", "F9", "F10", "F11", "F12"};
  return {names[n - 1], false};
}

// A named key with the modifiers of an xterm parameter, when a PC keyboard
// has a code of its own for that combination: one of Shift, Ctrl or Alt with
// a function key, Ctrl with a cursor key, Shift with keypad 5. Empty otherwise.
std::string keyToken(const NamedKey& key, int mods) {
  const std::string name = key.name;
  if (mods == 0) return "{" + name + "}";
  if (name == "HotKey") return mods == kShift ? "{Shift+HotKey}" : "";
  if (key.cursorBlock) {
    if (mods != kCtrl) return "";
    if (name == "Left" || name == "Right" || name == "Home" || name == "End")
      return "{Ctrl" + name + "}";
    return "{Ctrl+" + name + "}";
  }
  if (mods == kShift) return "{Shift+" + name + "}";
  if (mods == kCtrl) return "{Ctrl+" + name + "}";
  if (mods == kAlt) return "{Alt+" + name + "}";
  return "";
}

std::string charCode(uint8_t byte) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "{Char:%02X}", byte);
  return buf;
}

// A typed character of the ASCII range.
std::string charToken(unsigned char c) {
  switch (c) {
    case '\r': return "{Enter}";
    case '\t': return "{Tab}";
    case 0x7F:
    case 0x08: return "{Bksp}";
    case '{': return "{{";
    default: break;
  }
  if (c < 0x20) {
    if (c >= 1 && c <= 26) return std::string("{Ctrl+") + static_cast<char>('A' + c - 1) + "}";
    if (c >= 0x1C) return std::string("{Ctrl+") + "\\]^_"[c - 0x1C] + "}";  // as the keys are named
    return charCode(c);
  }
  return std::string(1, static_cast<char>(c));
}

std::vector<int> parameters(std::string_view p) {
  std::vector<int> out;
  int v = 0;
  bool any = false;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      any = true;
      if (v > 100000) v = 100000;
    } else if (c == ';' || c == ':') {
      out.push_back(any ? v : 1);
      v = 0;
      any = false;
    }
  }
  out.push_back(any ? v : 1);
  return out;
}

// The key of CSI <params> <final>; empty when it has no PC code.
std::string csiKey(std::string_view params, char final) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return "";  // private: <, =, >, ?
  auto p = parameters(params);
  int mods = p.size() >= 2 && p[1] >= 1 ? (p[1] - 1) & 7 : 0;
  if (p.size() > 2) return "";
  switch (final) {
    case 'A': return keyToken(keyUp, mods);
    case 'B': return keyToken(keyDown, mods);
    case 'C': return keyToken(keyRight, mods);
    case 'D': return keyToken(keyLeft, mods);
    case 'H': return keyToken(keyHome, mods);
    case 'F': return keyToken(keyEnd, mods);
    case 'E':
    case 'G': return keyToken(keyHot, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keyToken(functionKey(final - 'P' + 1), mods);
    case 'Z': return params.empty() ? "{Shift+Tab}" : "";
    case 'u': {
      // kitty keyboard protocol: the key's code point and modifiers.
      int cp = p[0];
      if (cp >= 57399 && cp <= 57408 && mods == 0)
        return std::string(1, static_cast<char>('0' + cp - 57399));
      if (cp == 57427) return keyToken(keyHot, mods);
      if (cp == 57414 && mods == 0) return "{Enter}";
      if (cp < 0x80) {
        unsigned char c = static_cast<unsigned char>(cp);
        if (mods == kAlt && std::isalnum(c))
          return std::string("{Alt+") + static_cast<char>(std::toupper(c)) + "}";
        if (mods == kCtrl && std::isalpha(c))
          return std::string("{Ctrl+") + static_cast<char>(std::toupper(c)) + "}";
        if (mods != 0) return "";
        if (c == 27) return "{Esc}";
        return charToken(c);
      }
      return "";
    }
    case '~':
      switch (p[0]) {
        case 1:
        case 7: return keyToken(keyHome, mods);
        case 2: return keyToken(keyIns, mods);
        case 3: return keyToken(keyDel, mods);
        case 4:
        case 8: return keyToken(keyEnd, mods);
        case 5: return keyToken(keyPgUp, mods);
        case 6: return keyToken(keyPgDn, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return keyToken(functionKey(p[0] - 10), mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return keyToken(functionKey(p[0] - 11), mods);
        case 23:
        case 24: return keyToken(functionKey(p[0] - 12), mods);
        case 57427: return keyToken(keyHot, mods);
        default: return "";
      }
    default: return "";
  }
}

// SS3 <c>: application cursor and keypad modes.
std::string ss3Key(char c) {
  switch (c) {
    case 'A': return "{Up}";
    case 'B': return "{Down}";
    case 'C': return "{Right}";
    case 'D': return "{Left}";
    case 'H': return "{Home}";
    case 'F': return "{End}";
    case 'E': return "{HotKey}";
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keyToken(functionKey(c - 'P' + 1), 0);
    case 'M': return "{Enter}";
    case 'u': return "5";
    default:
      if (c >= 'p' && c <= 'y') return std::string(1, static_cast<char>('0' + c - 'p'));
      if (c == 'j') return "*";
      if (c == 'k') return "+";
      if (c == 'm') return "-";
      if (c == 'n') return ".";
      if (c == 'o') return "/";
      return "";
  }
}

// Whether CSI <params> <final> is a terminal's answer, never a key: device
// attributes, a mode's state, a status, a window report, the cursor with its page.
bool isReply(std::string_view params, char final) {
  const bool marked = !params.empty() && (params[0] == '?' || params[0] == '>');
  return (final == 'c' && marked) || (final == 'y' && params.ends_with('$')) || final == 'n' ||
         final == 't' || (final == 'R' && params.starts_with('?'));
}

// The byte after ESC P that opens a terminal's answer (version, settings,
// capabilities, unit id) rather than Alt+Shift+P.
bool isReplyOpener(char c) {
  return (c >= '0' && c <= '9') || c == '>' || c == '!' || c == '$' || c == '+' || c == '|';
}

// The length of the UTF-8 character starting with `lead` (1 for a stray byte).
size_t utf8Length(unsigned char lead) {
  return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// How many bytes at the end of `s` could begin `marker`.
size_t markerPrefixAtEnd(std::string_view s, std::string_view marker) {
  for (size_t n = std::min(s.size(), marker.size() - 1); n > 0; --n)
    if (s.substr(s.size() - n) == marker.substr(0, n)) return n;
  return 0;
}

}  // namespace

std::vector<TypedKey> TerminalKeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  std::vector<TypedKey> out;
  const std::string& b = held_;
  size_t i = 0;
  auto key = [&](std::string keys, size_t length, std::string fallback = {}) {
    out.push_back({std::move(keys), b.substr(i, length), std::move(fallback)});
    i += length;
  };
  while (i < b.size()) {
    if (inPaste_) {
      // A bracketed paste is passed on whole: its text is no keys for the kernel.
      size_t end = b.find(kPasteEnd, i);
      if (end != std::string::npos) {
        key("", end + kPasteEnd.size() - i);
        inPaste_ = false;
        continue;
      }
      size_t keep = markerPrefixAtEnd(std::string_view(b).substr(i), kPasteEnd);
      if (b.size() - keep > i) key("", b.size() - keep - i);
      break;
    }
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c != kEscByte) {
      if (c < 0x80) {
        key(charToken(c), 1);
        continue;
      }
      // A UTF-8 character: wait for the rest of it. One of code page 437's
      // upper half is its byte; any other (a picture of a control character
      // included) has no PC key.
      size_t n = utf8Length(c);
      bool cut = i + n > b.size();
      for (size_t k = i + 1; cut && k < b.size(); ++k)
        cut = (static_cast<unsigned char>(b[k]) & 0xC0) == 0x80;
      if (cut) break;
      size_t pos = i;
      char32_t cp = cp437::decodeUtf8(b, pos);
      auto byte = pos == i + 1 ? std::nullopt : cp437::fromUnicode(cp);
      key(byte && *byte >= 0x80 ? charCode(*byte) : "", pos - i);
      continue;
    }
    if (i + 1 >= b.size()) break;  // a lone ESC waits as briefly as any cut sequence
    char second = b[i + 1];
    if (second == 'P' && i + 2 >= b.size()) break;  // Alt+P, or an answer begun
    if (second == ']' || (second == 'P' && isReplyOpener(b[i + 2]))) {
      // A control string: only terminals send them, as answers.
      size_t end = b.find("\x1b\\", i + 2);
      if (second == ']') end = std::min(end, b.find('\a', i + 2));
      if (end != std::string::npos) {
        size_t length = end + (b[end] == '\a' ? 1 : 2) - i;
        out.push_back({"", b.substr(i, length), "", true});
        i += length;
        continue;
      }
      if (b.size() - i < kMaxReply) break;  // cut by the read
    }
    if (second == '[') {
      // Linux console function keys: CSI [ A .. E.
      if (i + 2 < b.size() && b[i + 2] == '[') {
        if (i + 3 >= b.size()) break;
        char f = b[i + 3];
        key(f >= 'A' && f <= 'E' ? keyToken(functionKey(f - 'A' + 1), 0) : "", 4);
        continue;
      }
      size_t j = i + 2;
      while (j < b.size() && j - i < kMaxSequence && b[j] >= 0x20 && b[j] < 0x40) ++j;
      if (j >= b.size()) break;  // cut by the read
      if (j - i >= kMaxSequence || b[j] > 0x7E || b[j] < 0x40) {
        key("", 2, "{Esc}[");  // no sequence: ESC [ as typed
        continue;
      }
      std::string_view params = std::string_view(b).substr(i + 2, j - i - 2);
      if (b[j] == 'M' && params.empty()) {
        // A mouse report of the first kind: three bytes follow.
        if (j + 3 >= b.size()) break;
        key("", j + 4 - i);
        continue;
      }
      if (b[j] == '~' && params == "200") {
        key("", j + 1 - i);
        inPaste_ = true;
        continue;
      }
      if (isReply(params, b[j])) {
        out.push_back({"", b.substr(i, j + 1 - i), "", true});
        i = j + 1;
        continue;
      }
      key(csiKey(params, b[j]), j + 1 - i);
    } else if (second == 'O') {
      if (i + 2 >= b.size()) break;
      key(ss3Key(b[i + 2]), 3);
    } else if (second == kEscByte) {
      key("{Esc}", 1);
    } else {
      // Alt with a letter or digit has a PC code; with anything else the two
      // bytes go on together (the kernel takes them as Esc and the character).
      unsigned char ch = static_cast<unsigned char>(second);
      if (std::isalnum(ch)) {
        key(std::string("{Alt+") + static_cast<char>(std::toupper(ch)) + "}", 2);
      } else {
        std::string fallback = ch >= 0x20 && ch < 0x7F ? "{Esc}" + charToken(ch) : "";
        key("", 2, fallback);
      }
    }
  }
  held_.erase(0, i);
  return out;
}

std::vector<TypedKey> TerminalKeyDecoder::flush() {
  std::vector<TypedKey> out;
  if (held_ == "\x1b") {
    out.push_back({"{Esc}", held_, ""});
  } else if (held_ == "\x1b]") {
    out.push_back({"", held_, "{Esc}]"});  // Alt with ], no answer begun
  } else if (held_ == "\x1bP") {
    out.push_back({"{Alt+P}", held_, ""});
  } else if (!held_.empty()) {
    out.push_back({"", held_, ""});
  }
  held_.clear();
  return out;
}

}  // namespace qv
