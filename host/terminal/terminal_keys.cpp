#include "host/terminal/terminal_keys.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "host/cp437.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {

namespace {

using namespace pckey;

constexpr char kEscByte = 0x1B;
constexpr size_t kMaxSequence = 32;  // longer "sequences" are not sequences

// Modifier bits of the xterm parameter m: m - 1 = Shift 1 | Alt 2 | Ctrl 4.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// A key of the cursor block, the function row or the keypad centre.
struct NamedKey {
  const char* name;  // the key script's name
  uint8_t scan;      // its make code
};

constexpr NamedKey keyUp{"Up", pckey::kUp}, keyDown{"Down", pckey::kDown},
    keyRight{"Right", pckey::kRight}, keyLeft{"Left", pckey::kLeft}, keyHome{"Home", pckey::kHome},
    keyEnd{"End", pckey::kEnd}, keyIns{"Ins", pckey::kIns}, keyDel{"Del", pckey::kDel},
    keyPgUp{"PgUp", pckey::kPgUp}, keyPgDn{"PgDn", pckey::kPgDn}, keyHot{"HotKey", pckey::kPad5};

NamedKey functionKey(int n) {
  static const char* names[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                "F7", "F8", "F9", "F10", "F11", "F12"};
  uint8_t scan = n <= 10 ? static_cast<uint8_t>(kF1 + n - 1) : (n == 11 ? kF11 : kF12);
  return {names[n - 1], scan};
}

// A named key with the modifiers of an xterm parameter. One modifier is
// typed, as the BIOS gives the word of one: Alt before Ctrl before Shift.
std::string keyToken(const NamedKey& key, int mods) {
  if (key.scan == pckey::kPad5) return mods & kShift ? "{Shift+HotKey}" : "{HotKey}";
  if (mods == kCtrl) {
    if (key.scan == pckey::kLeft) return "{CtrlLeft}";
    if (key.scan == pckey::kRight) return "{CtrlRight}";
    if (key.scan == pckey::kHome) return "{CtrlHome}";
    if (key.scan == pckey::kEnd) return "{CtrlEnd}";
  }
  const char* prefix = (mods & kAlt)     ? "Alt+"
                       : (mods & kCtrl)  ? "Ctrl+"
                       : (mods & kShift) ? "Shift+"
                                         : "";
  return std::string("{") + prefix + key.name + "}";
}

std::string charCode(uint8_t byte) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "{Char:%02X}", byte);
  return buf;
}

// A typed character.
std::string charToken(unsigned char c) {
  switch (c) {
    case '\r': return "{Enter}";
    case '\t': return "{Tab}";
    case 0x7F:
    case 0x08: return "{Bksp}";
    case '{': return "{{";
    case 0: return "{Char:00}";
    default: break;
  }
  if (c >= 0x80) return charCode(c);
  if (c < 0x20) {
    if (c >= 1 && c <= 26) return std::string("{Ctrl+") + static_cast<char>('A' + c - 1) + "}";
    return charCode(c);
  }
  return std::string(1, static_cast<char>(c));
}

// Bytes typed one by one: how an unknown sequence reaches the program.
std::string typed(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += c == kEscByte ? "{Esc}" : charToken(c);
  return out;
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

// The key of CSI <params> <final>; empty when it is none we know.
std::string csiKey(std::string_view params, char final) {
  auto p = parameters(params);
  int mods = p.size() >= 2 && p[1] >= 1 ? (p[1] - 1) & 7 : 0;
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
    case 'Z': return "{Shift+Tab}";
    case 'u': {
      // kitty keyboard protocol: the key's code point and modifiers.
      int cp = p[0];
      if (cp >= 57399 && cp <= 57408) return std::string(1, static_cast<char>('0' + cp - 57399));
      if (cp == 57427) return keyToken(keyHot, mods);
      if (cp == 57414) return "{Enter}";
      if (cp < 0x80) {
        unsigned char c = static_cast<unsigned char>(cp);
        if ((mods & kAlt) && std::isalpha(c))
          return std::string("{Alt+") + static_cast<char>(std::toupper(c)) + "}";
        if ((mods & kCtrl) && std::isalpha(c))
          return std::string("{Ctrl+") + static_cast<char>(std::toupper(c)) + "}";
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

// Alt with a key: ESC then the key's character.
std::string altKey(unsigned char c) {
  if (std::isalpha(c)) return std::string("{Alt+") + static_cast<char>(std::toupper(c)) + "}";
  if (c > 0x20 && c < 0x7F && c != '{' && c != '}')
    return std::string("{Alt+") + static_cast<char>(c) + "}";
  return "";
}

}  // namespace

std::string TerminalKeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  std::string out;
  size_t i = 0;
  const std::string& b = held_;
  while (i < b.size()) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c != kEscByte) {
      if (c >= 0x80) {
        // A UTF-8 character: wait for the rest of it, then type its code page
        // 437 byte ('?' for a character the PC has not; a stray byte as itself).
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        bool cut = i + n > b.size();
        for (size_t k = i + 1; cut && k < b.size(); ++k)
          cut = (static_cast<unsigned char>(b[k]) & 0xC0) == 0x80;
        if (cut) break;
        size_t pos = i;
        char32_t cp = cp437::decodeUtf8(b, pos);
        auto byte = pos == i + 1 ? std::optional<uint8_t>(c) : cp437::fromUnicode(cp);
        out += !byte ? std::string("?") : *byte < 0x80 ? charToken(*byte) : charCode(*byte);
        i = pos;
      } else {
        out += charToken(c);
        ++i;
      }
      continue;
    }
    if (i + 1 >= b.size()) break;  // a lone ESC: a key, or the start of a sequence
    char second = b[i + 1];
    if (second == '[') {
      // Linux console function keys: CSI [ A .. E.
      if (i + 2 < b.size() && b[i + 2] == '[') {
        if (i + 3 >= b.size()) break;
        char f = b[i + 3];
        if (f >= 'A' && f <= 'E') {
          out += keyToken(functionKey(f - 'A' + 1), 0);
        } else {
          out += typed(b.substr(i, 4));
        }
        i += 4;
        continue;
      }
      size_t j = i + 2;
      while (j < b.size() && j - i < kMaxSequence && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
      if (j >= b.size()) break;  // cut by the read
      if (j - i >= kMaxSequence) {
        out += typed(b.substr(i, 2));
        i += 2;
        continue;
      }
      std::string key = csiKey(std::string_view(b).substr(i + 2, j - i - 2), b[j]);
      out += key.empty() ? typed(b.substr(i, j - i + 1)) : key;
      i = j + 1;
    } else if (second == 'O') {
      if (i + 2 >= b.size()) break;
      std::string key = ss3Key(b[i + 2]);
      out += key.empty() ? typed(b.substr(i, 3)) : key;
      i += 3;
    } else if (second == kEscByte) {
      out += "{Esc}";
      ++i;
    } else {
      std::string key = altKey(static_cast<unsigned char>(second));
      out += key.empty() ? "{Esc}" : key;
      i += key.empty() ? 1 : 2;
    }
  }
  held_.erase(0, i);
  return out;
}

std::string TerminalKeyDecoder::flush() {
  // A lone ESC is the Esc key; a sequence cut short for good is typed byte by
  // byte, an unfinished UTF-8 character as its code page bytes.
  std::string out;
  for (unsigned char c : held_) {
    if (c == kEscByte) {
      out += "{Esc}";
    } else if (c >= 0x80) {
      out += charCode(c);
    } else {
      out += charToken(c);
    }
  }
  held_.clear();
  return out;
}

}  // namespace qv
