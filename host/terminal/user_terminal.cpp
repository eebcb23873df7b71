#include "host/terminal/user_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cp437.h"

namespace qv {

namespace {

// CGA colour order (blue is 1) to ANSI order (red is 1).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string attributeSgr(uint8_t attribute, bool blink) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x0F;
  bool blinking = blink && (bg & 8);
  if (blink) bg &= 7;
  std::string s = "\x1b[0";
  s += ";" + std::to_string((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]);
  s += ";" + std::to_string((bg & 8 ? 100 : 40) + kPcToAnsi[bg & 7]);
  if (blinking) s += ";5";
  return s + "m";
}

bool UserTerminal::open(std::string& error) {
  if (!isatty(0) || !isatty(1)) {
    error = "standard input and output must be a terminal (use --headless otherwise)";
    return false;
  }
  if (tcgetattr(0, &saved_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  open_ = true;
  valid_ = false;
  // Alternate screen, cursor keys in normal mode, no line wrap.
  emit("\x1b[?1049h\x1b[?1l\x1b[?7l\x1b[2J");
  return true;
}

void UserTerminal::close() {
  if (!open_) return;
  emit("\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[0 q\x1b[?1049l");
  tcsetattr(0, TCSANOW, &saved_);
  open_ = false;
}

void UserTerminal::size(int& rows, int& columns) const {
  winsize w{};
  if (ioctl(1, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
    rows = w.ws_row;
    columns = w.ws_col;
  } else {
    rows = 25;
    columns = 80;
  }
}

void UserTerminal::emit(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(1, s.data() + done, s.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void UserTerminal::draw(const uint8_t* cells, const CursorLook& cursor, bool blink) {
  int rows, columns;
  size(rows, columns);
  if (rows < 25 || columns < 80) {
    if (!tooSmallShown_) {
      emit(
          "\x1b[0m\x1b[2J\x1b[H\x1b[?25lQuorvale needs a terminal of at least 80 x 25 (this one "
          "is " +
          std::to_string(columns) + " x " + std::to_string(rows) + "): please enlarge it.");
      tooSmallShown_ = true;
    }
    valid_ = false;
    return;
  }
  if (tooSmallShown_) {
    emit("\x1b[0m\x1b[2J");
    tooSmallShown_ = false;
  }
  std::string out = "\x1b[?25l";
  uint8_t lastAttr = 0;
  bool attrSet = false;
  int atRow = -1, atColumn = -1;
  for (int i = 0; i < kCells; ++i) {
    uint16_t c = static_cast<uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8);
    if (valid_ && shown_[i] == c) continue;
    shown_[i] = c;
    int row = i / 80, column = i % 80;
    if (row != atRow || column != atColumn)
      out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    uint8_t attr = static_cast<uint8_t>(c >> 8);
    if (!attrSet || attr != lastAttr) {
      out += attributeSgr(attr, blink);
      lastAttr = attr;
      attrSet = true;
    }
    cp437::appendUtf8(out, cp437::glyph(static_cast<uint8_t>(c & 0xFF)));
    atRow = row;
    atColumn = column + 1;
  }
  valid_ = true;
  if (cursor.visible) {
    out += "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.column + 1) + "H";
    out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
    out += "\x1b[?25h";
  }
  if (out.size() > 6 || cursor.row != shownCursor_.row || cursor.column != shownCursor_.column ||
      cursor.visible != shownCursor_.visible)
    emit(out);
  shownCursor_ = cursor;
}

}  // namespace qv
