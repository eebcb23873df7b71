// The filter in front of the terminal emulator: an ECMA-48 parser that keeps
// its state across reads and re-writes what it lets through in a plain form
// (valid UTF-8, 7-bit controls, bounded parameters). Dropped, because the
// emulator mishandles them: control strings (DCS and its requests, OSC, SOS,
// PM, APC), C1 controls written as characters (turned into their escape
// forms first), more parameters or larger values than it holds, REP (written
// out as the characters it repeats), double-width lines, combining marks past
// a few or of a width, and sequences it does not know. On the way it keeps
// the pen and output modes the emulator does not (screen_record.h).
#include "host/terminal/emulator_filter.h"

#include <algorithm>

#include "host/cp437.h"

// The emulator's own character tables, linked in with it from its static
// library, so the filter judges characters exactly as the emulator will.
extern "C" int vterm_unicode_is_combining(uint32_t codepoint);
extern "C" int vterm_unicode_width(uint32_t codepoint);

namespace qv {

namespace {

constexpr long kMissing = -1;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint8_t kEsc = 0x1B;

bool cancels(uint8_t byte) {
  return byte == 0x18 || byte == 0x1A;  // CAN, SUB
}

}  // namespace

void EmulatorFilter::resized(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  modes_.top = modes_.bottom = 0;
  savedPen_ = pen_;
}

void EmulatorFilter::markPen(std::string& out, bool sgr) {
  uint32_t id = pens_.intern(pen_);
  if (sgr) out += pens_.emulatorSgr(id);
  if (id == markedPen_) return;
  markedPen_ = id;
  out += "\x1b[" + std::to_string(kMarkPen) + ";" + std::to_string(id) + "z";
}

void EmulatorFilter::skip(std::string_view lines, std::string& out) {
  // The last line goes through as it is (for the last character and marks);
  // before it only the SGR sequences.
  const uint32_t marked = markedPen_;
  std::string unseen;
  size_t last = lines.size() > 2 ? lines.rfind("\r\n", lines.size() - 3) : std::string_view::npos;
  last = last == std::string_view::npos ? 0 : last + 2;
  skipping_ = true;
  for (size_t i = lines.find('\x1b'); i < last; i = lines.find('\x1b', i + 1))
    feed(lines.substr(i, lines.find('m', i) + 1 - i), unseen);
  skipping_ = false;
  feed(lines.substr(last), unseen);
  markedPen_ = marked;
  markPen(out, true);
}

void EmulatorFilter::feed(std::string_view bytes, std::string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    if (state_ == State::kGround && continuations_ == 0 && byte >= 0x20 && byte < 0x7F) {
      // A run of printable ASCII, the bulk of most output, in one piece.
      size_t end = i + 1;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
      out.append(bytes.data() + i, end - i);
      lastCharacter_ = static_cast<uint8_t>(bytes[end - 1]);
      combining_ = 0;
      i = end - 1;
      continue;
    }
    switch (state_) {
      case State::kGround: ground(byte, out); break;
      case State::kEscape: escape(byte, out); break;
      case State::kCsi: csi(byte, out); break;
      case State::kString:
      case State::kStringEscape:
        // A control string ends at ST (ESC \) or BEL; ESC and anything else
        // than \ abandons it for a new escape sequence.
        if (state_ == State::kStringEscape && byte != '\\') {
          state_ = State::kEscape;
          intermediates_ = 0;
          escape(byte, out);
        } else if (byte == '\\' && state_ == State::kStringEscape) {
          state_ = State::kGround;
        } else if (byte == kEsc) {
          state_ = State::kStringEscape;
        } else if (byte == 0x07 || cancels(byte)) {
          state_ = State::kGround;
        }
        break;
    }
  }
}

void EmulatorFilter::ground(uint8_t byte, std::string& out) {
  if (continuations_ > 0) {
    if (byte >= 0x80 && byte < 0xC0) {
      codePoint_ = codePoint_ << 6 | (byte & 0x3F);
      if (--continuations_ > 0) return;
      bool overlong = (length_ == 2 && codePoint_ < 0x80) || (length_ == 3 && codePoint_ < 0x800) ||
                      (length_ == 4 && codePoint_ < 0x10000);
      bool invalid =
          overlong || codePoint_ > 0x10FFFF || (codePoint_ >= 0xD800 && codePoint_ < 0xE000);
      character(invalid ? kReplacement : codePoint_, out);
      return;
    }
    // A character cut short.
    continuations_ = 0;
    character(kReplacement, out);
  }
  if (byte < 0x20) return control(byte, out);
  if (byte == 0x7F) return;
  if (byte < 0x80) return character(byte, out);
  if (byte >= 0xC2 && byte < 0xF5) {
    length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    continuations_ = length_ - 1;
    codePoint_ = byte & (0x7F >> length_);
    return;
  }
  character(kReplacement, out);  // a stray continuation or an invalid lead
}

void EmulatorFilter::control(uint8_t byte, std::string& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    intermediates_ = 0;
    return;
  }
  if (cancels(byte)) {
    state_ = State::kGround;
    return;
  }
  // BS, HT, LF, VT, FF, CR, SO, SI; the rest changes nothing on a screen.
  if (byte >= 0x08 && byte <= 0x0F) out += static_cast<char>(byte);
  if (byte == 0x0E || byte == 0x0F) {
    modes_.shift = byte == 0x0E ? 1 : 0;
    pen_.charset = modes_.charset();
    markPen(out);
  }
}

void EmulatorFilter::escape(uint8_t byte, std::string& out) {
  if (byte < 0x20) return control(byte, out);
  if (byte == 0x7F) return;
  if (byte >= 0x80) {  // not an escape sequence after all
    state_ = State::kGround;
    return ground(byte, out);
  }
  if (byte < 0x30) {
    intermediate_ = byte;
    if (intermediates_ < 2) ++intermediates_;  // more than one is never passed
    return;
  }
  state_ = State::kGround;
  if (intermediates_ == 0) return escapeFinal(byte, out);
  if (intermediates_ > 1) return;
  // A character set of the emulator's (drawing, British, ASCII) for G0-G3.
  bool designation =
      intermediate_ >= '(' && intermediate_ <= '+' && (byte == '0' || byte == 'A' || byte == 'B');
  bool line = intermediate_ == '#' && (byte == '5' || byte == '8');  // single width, alignment
  if (designation || line) {
    out += static_cast<char>(kEsc);
    out += static_cast<char>(intermediate_);
    out += static_cast<char>(byte);
  }
  if (designation) {
    modes_.sets[intermediate_ - '('] = static_cast<char>(byte);
    pen_.charset = modes_.charset();
    markPen(out);
  }
}

void EmulatorFilter::escapeFinal(uint8_t byte, std::string& out) {
  switch (byte) {
    case '[': return startCsi();
    case ']':  // OSC
    case 'P':  // DCS
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      state_ = State::kString;
      return;
    case 'c':  // full reset
      lastCharacter_ = 0;
      combining_ = 0;
      pen_ = savedPen_ = Pen{};
      modes_ = OutputModes{};
      markPen(out);  // before the emulator erases its screen with it
      [[fallthrough]];
    case 'D':
    case 'E':
    case 'H':
    case 'M':
    case 'N':
    case 'O':  // IND NEL HTS RI SS2 SS3
    case '7':
    case '8':
    case '=':
    case '>':  // cursor save and restore, keypad
    case 'n':
    case 'o':
    case '~':
    case '}':
    case '|':  // locking shifts
      out += static_cast<char>(kEsc);
      out += static_cast<char>(byte);
      // The emulator restores a cursor saved on a larger screen as it was;
      // a mode it does not have, set after, bounds the cursor again.
      if (byte == '8') out += "\x1b[3h";
      if (byte == '7') savedPen_ = pen_;
      if (byte == '8') {
        // The emulator restores the pen, not the character sets.
        pen_ = savedPen_;
        pen_.charset = modes_.charset();
        markPen(out);
      }
      if (byte == 'n' || byte == 'o') {
        modes_.shift = byte == 'n' ? 2 : 3;
        pen_.charset = modes_.charset();
        markPen(out);
      }
      return;
    default: return;
  }
}

void EmulatorFilter::startCsi() {
  state_ = State::kCsi;
  leader_ = 0;
  intermediates_ = 0;
  invalid_ = false;
  parameterCount_ = 0;
}

void EmulatorFilter::csi(uint8_t byte, std::string& out) {
  if (byte < 0x20) return control(byte, out);
  if (byte == 0x7F) return;
  if (byte >= 0x80) {
    state_ = State::kGround;
    return ground(byte, out);
  }
  if (byte >= 0x40) {
    state_ = State::kGround;
    if (!invalid_) csiFinal(byte, out);
    return;
  }
  if (byte < 0x30) {
    intermediate_ = byte;
    if (intermediates_ < 2) ++intermediates_;  // more than one is never passed
    return;
  }
  if (intermediates_ > 0) {
    invalid_ = true;  // a parameter byte after an intermediate
    return;
  }
  if (byte >= 0x3C) {
    if (parameterCount_ > 0 || leader_ != 0) invalid_ = true;
    leader_ = byte;
    return;
  }
  if (parameterCount_ == 0) parameters_[parameterCount_++] = kMissing;
  int at = parameterCount_ - 1;
  if (byte <= '9') {
    if (at >= kMaxParameters) return;
    long v = parameters_[at] == kMissing ? 0 : parameters_[at];
    parameters_[at] = std::min(v * 10 + (byte - '0'), kMaxParameterValue);
  } else if (byte == ';' || byte == ':') {
    if (at < kMaxParameters) separators_[at] = static_cast<char>(byte);
    if (parameterCount_ < kMaxParameters) parameters_[parameterCount_] = kMissing;
    if (parameterCount_ <= kMaxParameters) ++parameterCount_;
  } else {
    invalid_ = true;
  }
}

void EmulatorFilter::csiFinal(uint8_t byte, std::string& out) {
  if (intermediates_ > 1) return;
  uint8_t between = intermediates_ ? intermediate_ : 0;
  int kept = std::min(parameterCount_, kMaxParameters);
  if (leader_ == 0 && between == 0 && byte == 'b') {  // REP
    if (lastCharacter_ == 0) return;
    long n = kept == 0 || parameters_[0] <= 0 ? 1 : parameters_[0];
    for (long i = std::min<long>(n, columns_); i > 0; --i) character(lastCharacter_, out);
    return;
  }
  if (leader_ == 0 && between == 0 && byte == 'm') {  // SGR: the pen, kept here in full
    pen_.apply(parameters_, separators_, kept);
    if (!skipping_) markPen(out, true);
    return;
  }
  if (leader_ == 0 && between == 0 && byte == 'r') {  // DECSTBM
    long top = kept > 0 && parameters_[0] > 0 ? parameters_[0] : 1;
    long bottom = kept > 1 && parameters_[1] > 0 ? std::min<long>(parameters_[1], rows_) : rows_;
    if (top < bottom) {
      modes_.top = top == 1 && bottom == rows_ ? 0 : static_cast<int>(top);
      modes_.bottom = modes_.top == 0 ? 0 : static_cast<int>(bottom);
    }
  }
  if (leader_ == 0 && between == 0 && byte == 's') savedPen_ = pen_;
  if (leader_ == '?' && between == 0 && (byte == 'h' || byte == 'l')) return privateMode(byte, out);
  bool known = false;
  switch (leader_ << 8 | between) {
    case 0:
      known = std::string_view("@ABCDEFGHIJKLMPSTXZ`acdefghjklmnrs").find(byte) !=
              std::string_view::npos;
      break;
    case '?' << 8: known = std::string_view("JKhln").find(byte) != std::string_view::npos; break;
    case '>' << 8: known = byte == 'c'; break;             // secondary attributes
    case ' ': known = byte == 'q'; break;                  // cursor shape
    case '"': known = byte == 'q'; break;                  // protection
    case '?' << 8 | '$': known = byte == 'p'; break;       // mode request
    case '\'': known = byte == '}' || byte == '~'; break;  // column insert, delete
    default: break;
  }
  if (!known) return;
  out += "\x1b[";
  if (leader_) out += static_cast<char>(leader_);
  for (int i = 0; i < kept; ++i) {
    if (parameters_[i] != kMissing) out += std::to_string(parameters_[i]);
    if (i + 1 < kept) out += separators_[i];
  }
  if (between) out += static_cast<char>(between);
  out += static_cast<char>(byte);
}

void EmulatorFilter::privateMode(uint8_t final, std::string& out) {
  const bool on = final == 'h';
  int kept = std::min(parameterCount_, kMaxParameters);
  out += "\x1b[" + std::to_string(kMarkScreenChange) + "z\x1b[?";
  bool restore = false;
  for (int i = 0; i < kept; ++i) {
    long mode = parameters_[i];
    if (mode != kMissing) out += std::to_string(mode);
    if (i + 1 < kept) out += ';';
    if (mode == 6) modes_.origin = on;
    if (mode == 7) modes_.autowrap = on;
    if (mode == 1049 && on) savedPen_ = pen_;
    if (mode == 1049 && !on) restore = true;
  }
  out += static_cast<char>(final);
  out += "\x1b[" + std::to_string(kMarkScreenChanged) + "z";
  if (restore) {
    pen_ = savedPen_;
    pen_.charset = modes_.charset();
    markPen(out);
  }
}

void EmulatorFilter::character(uint32_t cp, std::string& out) {
  if (cp >= 0x80 && cp < 0xA0) {  // a C1 control: as its escape form
    intermediates_ = 0;
    return escapeFinal(static_cast<uint8_t>(cp - 0x40), out);
  }
  if (vterm_unicode_is_combining(cp)) {
    // The emulator appends marks to the character before them, however many
    // (a few are kept), and adds their widths to its width: a mark it takes
    // for a wide character (a CJK tone or kana voicing mark) is dropped, as
    // terminals draw it in no column of its own.
    if (combining_ >= kMaxCombining || vterm_unicode_width(cp) != 0) return;
    ++combining_;
  } else {
    combining_ = 0;
    lastCharacter_ = cp;
  }
  cp437::appendUtf8(out, cp);
}

}  // namespace qv
