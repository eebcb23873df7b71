// The user's terminal: taken raw and given back, and the kernel's 80 x 25
// cells drawn on it with code page 437 glyphs and the 16 PC colours.
#include "host/terminal/user_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cp437.h"
#include "host/terminal/terminal_sequences.h"
#include "host/terminal/terminal_signals.h"

namespace qv {

using sequence::cursorTo;

namespace {

// CGA colour order (blue is 1) to ANSI order (red is 1).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Loops because a write may take only part of the bytes. Any error other than an interruption or a
// full terminal drops the rest silently, so callers learn nothing of it.
void emit(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(1, s.data(), s.size());
    if (n > 0) {
      s.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Left non-blocking by a program before: the terminal is full, not gone.
      pollfd out{1, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      return;
    }
  }
}

}  // namespace

// The low four bits are the foreground, the high four the background. 0x9E with `blink` gives
// "\x1b[0;93;44;5m": bit 7 means blinking and leaves background 1. Without `blink` the same bit
// means a bright background, 104. The leading 0 clears whatever pen was set before.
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

// Falls back to a shorter text, then cuts it, so the result is never wider than the terminal. At
// 60 x 20 the long text takes 66 characters, so the one of 33 is used.
std::string sizeNote(int rows, int columns) {
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  std::string note = "Quorvale needs 80 x 25 to show all of its screen (this is " + size + ")";
  if (note.size() > static_cast<size_t>(columns)) note = "80 x 25 shows all (this: " + size + ")";
  if (note.size() > static_cast<size_t>(columns)) note.resize(static_cast<size_t>(columns));
  return note;
}

bool UserTerminal::usable(std::string& error) {
  if (isatty(0) && isatty(1)) return true;
  error = "standard input and output must be a terminal (use --headless otherwise)";
  return false;
}

bool UserTerminal::open(std::string& error) {
  if (!usable(error)) return false;
  if (tcgetattr(0, &saved_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  termios raw = saved_;
  cfmakeraw(&raw);
  // With both at 0 a read returns at once with whatever has been typed, possibly nothing, instead
  // of waiting for a key.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Done before the modes change, so a signal arriving just after the change already finds what to
  // restore.
  rememberTerminal(saved_);
  if (tcsetattr(0, TCSANOW, &raw) != 0) {
    forgetTerminal();
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  open_ = true;
  return true;
}

void UserTerminal::close() {
  if (!open_) return;
  if (kernelScreen_) {
    endKernelScreen();
    emit(std::string(sequence::kResetPen) + sequence::kShowCursor + sequence::kDefaultCursorShape);
  }
  forgetTerminal();
  tcsetattr(0, TCSANOW, &saved_);
  open_ = false;
}

void UserTerminal::size(int& rows, int& columns) const {
  winsize w{};
  // A failed call or a size of zero counts as 80 x 25, so callers get positive sizes.
  if (ioctl(1, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
    rows = w.ws_row;
    columns = w.ws_col;
  } else {
    rows = kRows;
    columns = kColumns;
  }
}

void UserTerminal::write(std::string_view bytes) {
  emit(bytes);
}

void UserTerminal::beginKernelScreen(bool ownScreen) {
  if (kernelScreen_) return;
  kernelScreen_ = true;
  ownScreen_ = ownScreen;
  if (ownScreen) {
    emit(sequence::kAlternateScreen);
    noteAlternateScreen(true);
  }
  // Nothing recorded of the screen holds any more: the next draw sends every cell that fits, and
  // the cursor's position and shape again.
  valid_ = false;
  noteRow_ = -1;
  shownCursor_ = {-1, -1, false, false};
}

void UserTerminal::endKernelScreen() {
  if (!kernelScreen_) return;
  kernelScreen_ = false;
  // The pen is reset in both cases, so the foreground's next output does not take on the kernel's
  // colours.
  emit(ownScreen_ ? std::string(sequence::kResetPen) + sequence::kNormalScreen
                  : std::string(sequence::kResetPen));
}

// Sends only the cells that differ from `shown_`, the record of what was last drawn, or all that
// fit while `valid_` is false. Everything is gathered in `out` and written in one go.
void UserTerminal::draw(const uint8_t* cells, const CursorLook& cursor, bool blink) {
  int rows, columns;
  size(rows, columns);
  const int shownRows = rows < kRows ? rows : kRows,
            shownColumns = columns < kColumns ? columns : kColumns;
  const bool small = rows < kRows || columns < kColumns;
  std::string out;
  uint8_t lastAttr = 0;
  bool attrSet = false;
  int atRow = -1, atColumn = -1;
  for (int row = 0; row < shownRows; ++row) {
    // The note stays until the kernel changes its row.
    bool noteKept = row == noteRow_;
    // `shown_` holds the kernel's cells even where the note covers them, so an unchanged row
    // compares equal and nothing is drawn over the note.
    for (int column = 0; noteKept && column < shownColumns; ++column) {
      int i = row * kColumns + column;
      noteKept = shown_[i] == static_cast<uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8);
    }
    if (row == noteRow_ && !noteKept) {
      noteRow_ = -1;
      for (int column = 0; column < kColumns; ++column) shown_[row * kColumns + column] ^= 0xFFFF;
    }
    for (int column = 0; column < shownColumns; ++column) {
      int i = row * kColumns + column;
      // Character in the low byte, attribute in the high one: bytes 0x41, 0x1E make 0x1E41.
      uint16_t c = static_cast<uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8);
      if (valid_ && shown_[i] == c) continue;
      shown_[i] = c;
      // A run of changed cells needs one move only. Each row starts with its own, so drawing does
      // not rely on the terminal wrapping lines.
      if (row != atRow || column != atColumn) out += cursorTo(row, column);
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
  }
  if (!valid_) {
    // The kernel draws with a state of its own, whatever the foreground set:
    // no margins, absolute positions, ASCII in G0, autowrap.
    out = sequence::kKnownOutputModes + out;
  }
  if (small && !valid_) {
    // Once per drawing of everything: what fits is shown, and the last row says so.
    noteRow_ = shownRows - 1;
    std::string note = sizeNote(rows, columns);
    // Padded to the full shown width, so no kernel cells remain visible beside the note.
    note.resize(static_cast<size_t>(shownColumns), ' ');
    out += cursorTo(noteRow_, 0) + "\x1b[0;30;47m" + note;
    attrSet = false;
  }
  valid_ = true;
  // A cursor in the part that does not fit is hidden, not moved to the edge.
  bool inside = cursor.row < shownRows && cursor.column < shownColumns;
  CursorLook look = cursor;
  look.visible = cursor.visible && inside;
  if (out.empty() && look == shownCursor_) return;
  if (look.visible) {
    // Sent even if the cursor itself has not moved, because drawing cells has left the terminal's
    // cursor elsewhere.
    out += cursorTo(cursor.row, cursor.column);
    if (!(look.block == shownCursor_.block && shownCursor_.visible))
      out += cursor.block ? sequence::kBlockCursor : sequence::kUnderlineCursor;
    out += sequence::kShowCursor;
  } else {
    out += sequence::kHideCursor;
  }
  shownCursor_ = look;
  // Hidden first, so the cursor is not seen running over the cells as they are drawn; the end of
  // `out` shows it again if it should be visible.
  emit(sequence::kHideCursor + out);
}

}  // namespace qv
