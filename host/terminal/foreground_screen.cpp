#include "host/terminal/foreground_screen.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <climits>

#include "host/cp437.h"
#include "host/pc_colours.h"
#include "host/terminal/terminal_sequences.h"
#include "kernel/platform/pc_keyboard.h"

namespace qv {

using sequence::cursorTo;

namespace {

constexpr size_t kBatch = size_t{1} << 20;  // output emulated at the latest after this much
// The emulator takes its input in slices of at most this much: it holds what
// one call decodes on its stack.
constexpr size_t kSlice = 4096;

// The emulator's size for a terminal's: a wide character needs two columns.
int emulatorRows(int rows) {
  return std::max(rows, 1);
}
int emulatorColumns(int columns) {
  return std::max(columns, 2);
}

// Writes output to the emulator in slices that do not split a character.
void emulate(VTerm* vt, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t n = std::min(bytes.size(), kSlice);
    while (n < bytes.size() && n > 1 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    vterm_input_write(vt, bytes.data(), n);
    bytes.remove_prefix(n);
  }
}

// ANSI colour order (red is 1) to CGA order (blue is 1).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t pcColour(const VTermScreen* screen, VTermColor c, uint8_t fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return fallback;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
    return static_cast<uint8_t>(kAnsiToPc[c.indexed.idx & 7] | (c.indexed.idx & 8));
  vterm_screen_convert_color_to_rgb(screen, &c);
  return nearestPcColour(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// The SGR parameters of a colour (`base` 30 for the foreground, 40 for the
// background); none for the default colour.
void appendColour(std::string& sgr, const VTermColor& c, int base) {
  if ((base == 30 && VTERM_COLOR_IS_DEFAULT_FG(&c)) ||
      (base == 40 && VTERM_COLOR_IS_DEFAULT_BG(&c)))
    return;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    if (i < 8) {
      sgr += ";" + std::to_string(base + i);
    } else if (i < 16) {
      sgr += ";" + std::to_string(base + 60 + i - 8);
    } else {
      sgr += ";" + std::to_string(base + 8) + ";5;" + std::to_string(i);
    }
    return;
  }
  sgr += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.rgb.red) + ";" +
         std::to_string(c.rgb.green) + ";" + std::to_string(c.rgb.blue);
}

struct Pen {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  VTermColor fg{}, bg{};
};

std::string penSgr(const Pen& p) {
  std::string s = "\x1b[0";
  if (p.bold) s += ";1";
  if (p.italic) s += ";3";
  if (p.underline == VTERM_UNDERLINE_SINGLE) s += ";4";
  if (p.underline == VTERM_UNDERLINE_DOUBLE) s += ";21";
  if (p.underline == VTERM_UNDERLINE_CURLY) s += ";4:3";
  if (p.blink) s += ";5";
  if (p.reverse) s += ";7";
  if (p.strike) s += ";9";
  appendColour(s, p.fg, 30);
  appendColour(s, p.bg, 40);
  return s + "m";
}

Pen cellPen(const VTermScreenCell& c) {
  Pen p;
  p.bold = c.attrs.bold;
  p.italic = c.attrs.italic;
  p.blink = c.attrs.blink;
  p.reverse = c.attrs.reverse;
  p.strike = c.attrs.strike;
  p.underline = c.attrs.underline;
  p.fg = c.fg;
  p.bg = c.bg;
  return p;
}

// A cell that an erase to the end of the line leaves as it is.
bool blankCell(const VTermScreenCell& c) {
  return (c.chars[0] == 0 || c.chars[0] == ' ') && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) &&
         !c.attrs.reverse && !c.attrs.underline && !c.attrs.strike;
}

}  // namespace

uint8_t nearestPcColour(uint8_t red, uint8_t green, uint8_t blue) {
  int best = 0, bestDistance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    int dr = kPcColours[i].r - red, dg = kPcColours[i].g - green, db = kPcColours[i].b - blue;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

ForegroundScreen::ForegroundScreen(int rows, int columns,
                                   std::function<void(std::string_view)> reply)
    : reply_(std::move(reply)), rows_(rows), columns_(columns), filter_(columns) {
  vt_ = vterm_new(emulatorRows(rows), emulatorColumns(columns));
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(
      vt_,
      [](const char* s, size_t len, void* user) {
        auto* self = static_cast<ForegroundScreen*>(user);
        if (self->keying_ || self->answering_) self->reply_(std::string_view(s, len));
      },
      this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  static VTermScreenCallbacks callbacks = {};
  callbacks.movecursor = [](VTermPos pos, VTermPos, int visible, void* user) {
    auto* self = static_cast<ForegroundScreen*>(user);
    self->cursorRow_ = pos.row;
    self->cursorColumn_ = pos.col;
    self->cursorVisible_ = visible != 0;
    return 1;
  };
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<ForegroundScreen*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
      case VTERM_PROP_ALTSCREEN: self->altScreen_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursorShape_ = value->number;
        self->shapeSet_ = true;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursorBlink_ = value->boolean != 0;
        self->shapeSet_ = true;
        break;
      default: break;
    }
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  shapeSet_ = false;  // the reset's own settings are the terminal's defaults
}

ForegroundScreen::~ForegroundScreen() {
  vterm_free(vt_);
}

void ForegroundScreen::write(std::string_view bytes) {
  filter_.feed(bytes, pending_);
  if (pending_.size() >= kBatch) flush();
}

void ForegroundScreen::flush() {
  if (pending_.empty()) return;
  std::string_view bytes = pending_;
  noteScrollRegion(bytes);
  size_t from = 0, to = 0;
  if (!scrollRegion_ && plainLinesOffScreen(bytes, from, to)) {
    emulate(vt_, bytes.substr(0, from));
    bytes.remove_prefix(to);
  }
  emulate(vt_, bytes);
  vterm_screen_flush_damage(screen_);
  pending_.clear();
}

// Whether a byte may stand in lines that are skipped: printable text, UTF-8
// (not a C1 control), CR, LF, tab and backspace. Nothing that changes a mode.
static bool plainByte(std::string_view b, size_t i) {
  auto c = static_cast<unsigned char>(b[i]);
  if (c >= 0x20 && c != 0x7F && c != 0xC2) return true;
  if (c == 0xC2) return i + 1 >= b.size() || static_cast<unsigned char>(b[i + 1]) >= 0xA0;
  return c == '\r' || c == '\n' || c == '\t' || c == '\b';
}

bool ForegroundScreen::plainLinesOffScreen(std::string_view b, size_t& from, size_t& to) const {
  // Text that scrolls more lines than the screen has (seq, cat, a build's
  // log): lines that scroll off before the output ends change nothing that
  // stays, so the emulator is spared them. Skipped are whole lines of plain
  // text, from just after a CR LF to just after a CR LF that is followed by
  // more line feeds than the screen has rows; then every line shown starts at
  // column 0 with the same pen as without the skip.
  if (b.size() < static_cast<size_t>(rows_) * 4) return false;
  size_t feeds = 0, i = b.size();
  to = std::string::npos;
  while (i > 0) {
    --i;
    if (!plainByte(b, i)) break;
    if (b[i] != '\n') continue;
    if (to == std::string::npos && feeds > static_cast<size_t>(rows_) && i > 0 && b[i - 1] == '\r')
      to = i + 1;
    ++feeds;
  }
  if (to == std::string::npos) return false;
  size_t runStart = plainByte(b, i) ? i : i + 1;
  size_t crlf = b.find("\r\n", runStart);
  if (crlf == std::string::npos || crlf + 2 >= to) return false;
  from = crlf + 2;
  return true;
}

void ForegroundScreen::noteScrollRegion(std::string_view b) {
  // DECSTBM: lines scroll inside a region, which the skip above does not follow.
  for (size_t i = b.find('\x1b'); i != std::string::npos; i = b.find('\x1b', i + 1)) {
    if (i + 1 < b.size() && b[i + 1] == 'c') scrollRegion_ = false;  // a full reset
    if (i + 1 >= b.size() || b[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
    if (j < b.size() && b[j] == 'r') {
      std::string_view p = b.substr(i + 2, j - i - 2);
      scrollRegion_ = !(p.empty() || p == ";" || p == "1;" + std::to_string(rows_));
    }
  }
}

void ForegroundScreen::resize(int rows, int columns) {
  flush();
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  filter_.setColumns(columns);
  vterm_set_size(vt_, emulatorRows(rows), emulatorColumns(columns));
  // The margins are reset, as terminals do on a resize (the emulator keeps a
  // top margin below a smaller screen's end); the cursor stays where it is.
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  emulate(vt_, "\x1b[r\x1b[s" + cursorTo(pos.row, pos.col));
  scrollRegion_ = false;
  vterm_screen_flush_damage(screen_);
}

uint16_t ForegroundScreen::cell(int row, int column) {
  flush();
  VTermScreenCell c;
  if (row >= rows_ || column >= columns_ ||
      !vterm_screen_get_cell(screen_, VTermPos{row, column}, &c))
    return 0x0720;
  uint8_t fg = pcColour(screen_, c.fg, 7), bg = pcColour(screen_, c.bg, 0);
  if (c.attrs.reverse) std::swap(fg, bg);
  if (c.attrs.bold && fg < 8) fg |= 8;
  uint8_t ch = ' ';
  uint32_t cp = c.chars[0];
  if (cp != 0 && cp != UINT32_MAX) {
    auto b = cp437::fromUnicode(cp);
    ch = b ? *b : kNoGlyph;
  }
  return static_cast<uint16_t>(ch | (bg & 0x0F) << 12 | (fg & 0x0F) << 8);
}

std::string ForegroundScreen::redraw() {
  flush();
  // The alternate screen is cleared first and each row drawn up to its last
  // mark, as programs draw it; the normal screen is not cleared (a clear may
  // push it into the scrollback): each row's end is erased instead.
  std::string out = "\x1b[?25l";
  std::string pen;
  if (altScreen_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen = "\x1b[0m";
  }
  for (int row = 0; row < rows_; ++row) {
    out += cursorTo(row, 0);
    VTermScreenCell c;
    int last = columns_ - 1;
    while (last >= 0 && vterm_screen_get_cell(screen_, VTermPos{row, last}, &c) && blankCell(c))
      --last;
    for (int col = 0; col <= last; ++col) {
      if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) continue;
      if (c.chars[0] == UINT32_MAX) continue;  // the right half of a wide character
      std::string sgr = penSgr(cellPen(c));
      if (sgr != pen) out += pen = sgr;
      if (c.chars[0] == 0) {
        out += ' ';
      } else {
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
          cp437::appendUtf8(out, c.chars[k]);
      }
      if (c.width > 1) col += c.width - 1;
    }
    if (last < columns_ - 1 && !altScreen_) {
      if (pen != "\x1b[0m") out += pen = "\x1b[0m";
      out += "\x1b[K";
    }
  }
  Pen now;
  VTermValue v;
  auto flag = [&](VTermAttr a) { return vterm_state_get_penattr(state_, a, &v) && v.boolean; };
  now.bold = flag(VTERM_ATTR_BOLD);
  now.italic = flag(VTERM_ATTR_ITALIC);
  now.blink = flag(VTERM_ATTR_BLINK);
  now.reverse = flag(VTERM_ATTR_REVERSE);
  now.strike = flag(VTERM_ATTR_STRIKE);
  if (vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &v)) now.underline = v.number;
  if (vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v)) now.fg = v.color;
  if (vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v)) now.bg = v.color;
  out += penSgr(now);
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  out += cursorTo(pos.row, pos.col);
  return out + cursorLook();
}

std::string ForegroundScreen::cursorLook() {
  flush();
  int shape = 0;  // the terminal's own
  if (shapeSet_) {
    int steady = cursorBlink_ ? 0 : 1;
    shape = cursorShape_ == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? 3 + steady
            : cursorShape_ == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 5 + steady
                                                              : 1 + steady;
  }
  return "\x1b[" + std::to_string(shape) + " q" + (cursorVisible_ ? "\x1b[?25h" : "\x1b[?25l");
}
bool ForegroundScreen::key(uint16_t word) {
  flush();  // the keys' encoding follows the program's modes
  keying_ = true;
  bool sent = sendKey(word);
  keying_ = false;
  return sent;
}

bool ForegroundScreen::sendKey(uint16_t word) {
  using namespace pckey;
  const uint8_t scan = word >> 8, ch = word & 0xFF;
  auto send = [&](VTermKey k, int mod) {
    vterm_keyboard_key(vt_, k, static_cast<VTermModifier>(mod));
    return true;
  };
  if (ch != 0 && ch != 0xE0) {
    if (ch == '\r') return send(VTERM_KEY_ENTER, 0);
    if (ch == '\t' && scan == kTab) return send(VTERM_KEY_TAB, 0);
    if (ch == '\b' && scan == kBackspace) return send(VTERM_KEY_BACKSPACE, 0);
    if (ch == 0x1B) return send(VTERM_KEY_ESCAPE, 0);
    if (ch < 0x20 || ch == 0x7F) {
      char raw = static_cast<char>(ch);
      reply_(std::string_view(&raw, 1));
      return true;
    }
    vterm_keyboard_unichar(vt_, cp437::glyph(ch), VTERM_MOD_NONE);
    return true;
  }
  // Extended keys: the cursor block, function keys and Alt combinations, by
  // the scan codes of the BIOS words the key table gives them.
  struct CursorKey {
    uint8_t scan;
    VTermKey key;
  };
  static constexpr CursorKey kCursorKeys[] = {
      {kUp, VTERM_KEY_UP},       {kDown, VTERM_KEY_DOWN},     {kLeft, VTERM_KEY_LEFT},
      {kRight, VTERM_KEY_RIGHT}, {kHome, VTERM_KEY_HOME},     {kEnd, VTERM_KEY_END},
      {kPgUp, VTERM_KEY_PAGEUP}, {kPgDn, VTERM_KEY_PAGEDOWN}, {kIns, VTERM_KEY_INS},
      {kDel, VTERM_KEY_DEL},
  };
  auto scanOf = [](uint16_t biosWord) { return biosWord >> 8; };
  for (const CursorKey& k : kCursorKeys) {
    if (scan == k.scan) return send(k.key, 0);
    const KeyWords w = extendedKeyWords(k.scan);
    if (w.ctrl != 0 && scan == scanOf(w.ctrl)) return send(k.key, VTERM_MOD_CTRL);
  }
  if (scan == kTab) return send(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  for (int n = 1; n <= 12; ++n) {
    const KeyWords w = keyWords(static_cast<uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11));
    const auto key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
    if (scan == scanOf(w.normal)) return send(key, 0);
    if (scan == scanOf(w.shift)) return send(key, VTERM_MOD_SHIFT);
    if (scan == scanOf(w.ctrl)) return send(key, VTERM_MOD_CTRL);
    if (scan == scanOf(w.alt)) return send(key, VTERM_MOD_ALT);
  }
  // Alt with a letter or digit: the key's own character with Alt.
  for (char digit : std::string_view("1234567890")) {
    auto k = keyForChar(static_cast<uint8_t>(digit));
    if (k && scan == scanOf(keyWords(k->scan).alt)) {
      vterm_keyboard_unichar(vt_, static_cast<uint32_t>(digit), VTERM_MOD_ALT);
      return true;
    }
  }
  uint8_t letter = keyWords(scan).normal & 0xFF;
  if (isLetter(scan) && letter) {
    vterm_keyboard_unichar(vt_, letter, VTERM_MOD_ALT);
    return true;
  }
  return false;
}

}  // namespace qv
