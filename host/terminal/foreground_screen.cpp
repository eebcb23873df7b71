#include "host/terminal/foreground_screen.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <map>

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

// Past this many pens the table keeps only those on the screen.
constexpr size_t kMaxPens = 1 << 14;

// The byte that shows as `codePoint` in a character set of the emulator's,
// as the emulator itself translates them; 0 for none. ASCII text stays as it
// is: written in the set, it shows as the program's did.
uint8_t charsetByte(char charset, uint32_t codePoint) {
  static const auto tables = [] {
    std::array<std::map<uint32_t, uint8_t>, 2> t;
    for (int k = 0; k < 2; ++k) {
      VTerm* vt = vterm_new(1, 100);
      vterm_set_utf8(vt, 1);
      VTermScreen* screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
      std::string text = k == 0 ? "\x1b(0" : "\x1b(A";
      for (int b = 0x21; b < 0x7F; ++b) text += static_cast<char>(b);
      vterm_input_write(vt, text.data(), text.size());
      for (int b = 0x21; b < 0x7F; ++b) {
        VTermScreenCell c;
        if (vterm_screen_get_cell(screen, VTermPos{0, b - 0x21}, &c) && c.chars[0] != 0 &&
            c.chars[0] != static_cast<uint32_t>(b))
          t[k][c.chars[0]] = static_cast<uint8_t>(b);
      }
      vterm_free(vt);
    }
    return t;
  }();
  if (charset != '0' && charset != 'A') return 0;
  const auto& table = tables[charset == '0' ? 0 : 1];
  if (auto at = table.find(codePoint); at != table.end()) return at->second;
  return codePoint >= 0x20 && codePoint < 0x7F ? static_cast<uint8_t>(codePoint) : 0;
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
    : reply_(std::move(reply)), rows_(rows), columns_(columns), filter_(rows, columns) {
  recordRows_ = emulatorRows(rows);
  recordColumns_ = emulatorColumns(columns);
  for (auto& p : pens_) p.assign(static_cast<size_t>(recordRows_) * recordColumns_, 0);
  vt_ = vterm_new(recordRows_, recordColumns_);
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
      case VTERM_PROP_ALTSCREEN:
        self->altScreen_ = value->boolean != 0;
        self->switchScreens(self->altScreen_);
        break;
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
  // The record follows every cell the emulator draws, erases or moves.
  callbacks.damage = [](VTermRect r, void* user) {
    static_cast<ForegroundScreen*>(user)->damaged(r.start_row, r.end_row, r.start_col, r.end_col);
    return 1;
  };
  callbacks.moverect = [](VTermRect dest, VTermRect src, void* user) {
    static_cast<ForegroundScreen*>(user)->moved(dest.start_row, dest.start_col, src.start_row,
                                                src.start_col, dest.end_row - dest.start_row,
                                                dest.end_col - dest.start_col);
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static VTermParserCallbacks marks = {};
  marks.csi = [](const char* leader, const long args[], int count, const char* intermediates,
                 char command, void* user) {
    if (command != 'z' || (leader && *leader) || (intermediates && *intermediates) || count < 1)
      return 0;
    static_cast<ForegroundScreen*>(user)->mark(
        static_cast<int>(CSI_ARG(args[0])),
        count > 1 ? static_cast<int>(CSI_ARG_OR(args[1], 0)) : 0);
    return 1;
  };
  vterm_screen_set_unrecognised_fallbacks(screen_, &marks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  shapeSet_ = false;  // the reset's own settings are the terminal's defaults
}

ForegroundScreen::~ForegroundScreen() {
  vterm_free(vt_);
}

void ForegroundScreen::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kBatch) flush();
}

void ForegroundScreen::emulateOutput(std::string_view bytes) {
  filtered_.clear();
  filter_.feed(bytes, filtered_);
  emulate(vt_, filtered_);
}

void ForegroundScreen::flush() {
  if (pending_.empty()) return;
  std::string_view bytes = pending_;
  size_t from = 0, to = 0;
  if (plainLinesOffScreen(bytes, from, to)) {
    // Skipped only outside a scroll region and from the bottom row on: every
    // row shown then scrolls in, erased with the pen of its time, as without
    // the skip.
    emulateOutput(bytes.substr(0, from));
    auto skippable = [&] {
      VTermPos pos;
      vterm_state_get_cursorpos(state_, &pos);
      const OutputModes& m = filter_.modes();
      return filter_.idle() && m.top == 0 && m.bottom == 0 && pos.row == emulatorRows(rows_) - 1;
    };
    while (from < to && !skippable()) {
      size_t next = bytes.find("\r\n", from) + 2;
      emulateOutput(bytes.substr(from, next - from));
      from = next;
    }
    if (from < to) {
      filtered_.clear();
      filter_.skip(bytes.substr(from, to - from), filtered_);
      emulate(vt_, filtered_);
      from = to;
    }
    bytes.remove_prefix(from);
  }
  emulateOutput(bytes);
  vterm_screen_flush_damage(screen_);
  pending_.clear();
  if (filter_.pens().size() > kMaxPens) compactPens();
}

void ForegroundScreen::mark(int kind, int value) {
  if (kind == EmulatorFilter::kMarkPen && value >= 0 &&
      static_cast<size_t>(value) < filter_.pens().size())
    currentPen_ = static_cast<uint32_t>(value);
  if (kind == EmulatorFilter::kMarkScreenChange) screenChange_ = true;
  if (kind == EmulatorFilter::kMarkScreenChanged) screenChange_ = false;
}

void ForegroundScreen::damaged(int startRow, int endRow, int startColumn, int endColumn) {
  if (screenChange_) return;  // the emulator shows another screen, or shows it otherwise
  endRow = std::min(endRow, recordRows_);
  endColumn = std::min(endColumn, recordColumns_);
  for (int row = std::max(startRow, 0); row < endRow; ++row)
    for (int column = std::max(startColumn, 0); column < endColumn; ++column)
      pen(row, column) = currentPen_;
}

void ForegroundScreen::moved(int destRow, int destColumn, int srcRow, int srcColumn, int rows,
                             int columns) {
  auto& p = pens_[alternate_];
  auto at = [&](int row, int column) { return p.begin() + row * recordColumns_ + column; };
  auto move = [&](int row) {
    std::copy(at(srcRow + row, srcColumn), at(srcRow + row, srcColumn + columns),
              at(destRow + row, destColumn));
  };
  if (destRow <= srcRow) {
    if (destRow == srcRow && destColumn > srcColumn) {
      for (int row = 0; row < rows; ++row)
        std::copy_backward(at(srcRow + row, srcColumn), at(srcRow + row, srcColumn + columns),
                           at(destRow + row, destColumn + columns));
    } else {
      for (int row = 0; row < rows; ++row) move(row);
    }
  } else {
    for (int row = rows - 1; row >= 0; --row) move(row);
  }
}

void ForegroundScreen::switchScreens(bool alternate) {
  alternate_ = alternate;
  // The alternate screen starts erased with the pen of the moment.
  if (alternate) std::fill(pens_[1].begin(), pens_[1].end(), currentPen_);
}

std::vector<std::u32string> ForegroundScreen::rowTexts() {
  std::vector<std::u32string> rows(static_cast<size_t>(recordRows_));
  for (int row = 0; row < recordRows_; ++row)
    for (int column = 0; column < recordColumns_; ++column) {
      VTermScreenCell c;
      rows[row] +=
          vterm_screen_get_cell(screen_, VTermPos{row, column}, &c) ? c.chars[0] : char32_t{0};
    }
  return rows;
}

void ForegroundScreen::resizeRecord(int oldRows, int oldColumns,
                                    const std::vector<std::u32string>& oldText) {
  // The emulator keeps the rows at the top, or moves them up to keep the
  // cursor's row on a smaller screen: the record follows the text.
  std::vector<std::u32string> now = rowTexts();
  const int columns = std::min(oldColumns, recordColumns_);
  int shift = 0;
  for (int k = 0; k < oldRows; ++k) {
    bool same = true;
    for (int row = 0; same && row < recordRows_ && row + k < oldRows; ++row)
      same = now[row].compare(0, columns, oldText[row + k], 0, columns) == 0;
    if (same) {
      shift = k;
      break;
    }
  }
  for (int b = 0; b < 2; ++b) {
    std::vector<uint32_t> record(static_cast<size_t>(recordRows_) * recordColumns_, 0);
    int k = (b == 1) == alternate_ ? shift : 0;
    for (int row = 0; row < recordRows_ && row + k < oldRows; ++row)
      std::copy_n(pens_[b].begin() + (row + k) * oldColumns, columns,
                  record.begin() + row * recordColumns_);
    pens_[b] = std::move(record);
  }
}

void ForegroundScreen::compactPens() {
  std::vector<uint32_t> used(filter_.pens().size(), 0);
  for (auto& p : pens_)
    for (uint32_t id : p) used[id] = 1;
  used[currentPen_] = 1;
  filter_.pens().compact(used);
  for (auto& p : pens_)
    for (uint32_t& id : p) id = used[id];
  currentPen_ = used[currentPen_];
  filter_.forgetMarkedPen();
}

// Whether a byte may stand in lines that are skipped: printable text, UTF-8
// (not a C1 control), CR, LF, tab and backspace. Nothing that changes a mode.
static bool plainByte(std::string_view b, size_t i) {
  auto c = static_cast<unsigned char>(b[i]);
  if (c >= 0x20 && c != 0x7F && c != 0xC2) return true;
  if (c == 0xC2) return i + 1 >= b.size() || static_cast<unsigned char>(b[i + 1]) >= 0xA0;
  return c == '\r' || c == '\n' || c == '\t' || c == '\b';
}

// Where an SGR sequence (ESC [, parameters, m) that ends at `end` starts;
// npos when the bytes there are none.
static size_t sgrSequence(std::string_view b, size_t end) {
  if (b[end] != 'm') return std::string_view::npos;
  size_t j = end;
  while (j > 0 && ((b[j - 1] >= '0' && b[j - 1] <= '9') || b[j - 1] == ';' || b[j - 1] == ':')) --j;
  if (j < 2 || b[j - 1] != '[' || b[j - 2] != '\x1b') return std::string_view::npos;
  return j - 2;
}

bool ForegroundScreen::plainLinesOffScreen(std::string_view b, size_t& from, size_t& to) const {
  // Text that scrolls more lines than the screen has (seq, cat, a build's
  // log): lines that scroll off before the output ends change nothing that
  // stays but the pen, so the emulator is spared them. Skipped are whole
  // lines of plain text and SGR sequences, from just after a CR LF to just
  // after a CR LF that is followed by lines that fill more rows than the
  // screen has (a line of ASCII text as many as it wraps into, any other
  // one); then every line shown starts at column 0.
  if (b.size() < static_cast<size_t>(rows_) * 4) return false;
  const size_t columns = static_cast<size_t>(emulatorColumns(columns_));
  size_t rows = 0, i = b.size();  // the rows the lines after i fill
  size_t width = 0;               // of the line being read, while it is ASCII text
  bool ascii = true;
  // An SGR sequence cut at the end of the batch is the next batch's.
  if (size_t esc = b.rfind('\x1b'); esc != std::string_view::npos && b.size() - esc < 64 &&
                                    b.find_first_not_of("0123456789;:", esc + 2) == b.npos &&
                                    (esc + 1 == b.size() || b[esc + 1] == '['))
    i = esc;
  to = std::string::npos;
  while (i > 0) {
    --i;
    if (size_t start = sgrSequence(b, i); start != std::string_view::npos) {
      i = start;
      continue;
    }
    if (!plainByte(b, i)) break;
    if (b[i] != '\n') {
      if (b[i] >= 0x20 && b[i] < 0x7F) ++width;
      ascii = ascii && (b[i] == '\r' || (b[i] >= 0x20 && b[i] < 0x7F));
      continue;
    }
    rows += ascii ? std::max<size_t>(1, (width + columns - 1) / columns) : 1;
    width = 0;
    ascii = true;
    if (to == std::string::npos && rows > static_cast<size_t>(rows_) + 1 && i > 0 &&
        b[i - 1] == '\r')
      to = i + 1;
  }
  if (to == std::string::npos) return false;
  size_t crlf = b.find("\r\n", i + 1);
  if (crlf == std::string::npos || crlf + 2 >= to) return false;
  from = crlf + 2;
  return true;
}

void ForegroundScreen::resize(int rows, int columns) {
  flush();
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  filter_.resized(rows, columns);
  const int oldRows = recordRows_, oldColumns = recordColumns_;
  std::vector<std::u32string> oldText = rowTexts();
  screenChange_ = true;
  vterm_set_size(vt_, emulatorRows(rows), emulatorColumns(columns));
  vterm_screen_flush_damage(screen_);
  screenChange_ = false;
  recordRows_ = emulatorRows(rows);
  recordColumns_ = emulatorColumns(columns);
  resizeRecord(oldRows, oldColumns, oldText);
  // The margins are reset, as terminals do on a resize (the emulator keeps a
  // top margin below a smaller screen's end); the cursor stays where it is.
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  emulate(vt_, "\x1b[r\x1b[s" + cursorTo(pos.row, pos.col));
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
  // From a known state: no margins, absolute positions, ASCII in G0. The
  // alternate screen is cleared first and each row drawn up to its last
  // mark, as programs draw it; the normal screen is not cleared (a clear may
  // push it into the scrollback): each row's end is erased instead. Erased
  // cells at a row's end are erased again with the pen they were erased with.
  std::string out = std::string(sequence::kHideCursor) + sequence::kKnownOutputModes;
  std::string shown;
  char set = 'B';
  if (altScreen_) {
    out += std::string(sequence::kResetPen) + sequence::kHomeAndClear;
    shown = sequence::kResetPen;
  }
  const PenTable& pens = filter_.pens();
  VTermScreenCell c;
  auto cellAt = [&](int row, int column) {
    return vterm_screen_get_cell(screen_, VTermPos{row, column}, &c) != 0;
  };
  for (int row = 0; row < rows_; ++row) {
    out += cursorTo(row, 0);
    int end = columns_;
    std::string erase;
    while (end > 0 && cellAt(row, end - 1) && c.chars[0] == 0) {
      std::string sgr = pens[pen(row, end - 1)].erased().sgr();
      if (erase.empty()) erase = sgr;
      if (sgr != erase) break;
      --end;
    }
    for (int col = 0; col < end; ++col) {
      if (!cellAt(row, col)) continue;
      if (c.chars[0] == UINT32_MAX) continue;  // the right half of a wide character
      const Pen& p = pens[pen(row, col)];
      std::string sgr = c.chars[0] == 0 ? p.erased().sgr() : p.sgr();
      if (sgr != shown) out += shown = sgr;
      uint8_t byte = c.chars[0] == 0 ? 0 : charsetByte(p.charset, c.chars[0]);
      char want = byte ? p.charset : 'B';
      if (want != set) out += std::string("\x1b(") + (set = want);
      if (byte) {
        out += static_cast<char>(byte);
      } else if (c.chars[0] == 0) {
        out += ' ';
      } else {
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
          cp437::appendUtf8(out, c.chars[k]);
      }
      if (c.width > 1) col += c.width - 1;
    }
    if (end < columns_ && !(altScreen_ && erase == sequence::kResetPen)) {
      if (shown != erase) out += shown = erase;
      out += sequence::kEraseToEndOfLine;
    }
  }
  return out + outputState() + cursorLook();
}

std::string ForegroundScreen::outputState() {
  flush();
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return filter_.modes().restore(rows_, pos.row, pos.col) + filter_.pen().sgr();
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
  return "\x1b[" + std::to_string(shape) + " q" +
         (cursorVisible_ ? sequence::kShowCursor : sequence::kHideCursor);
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
