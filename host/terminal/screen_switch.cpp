// The switch between the foreground's screen and the kernel's on the user's
// terminal, the view of the foreground's screen in display memory, and the
// foreground's output kept while the kernel covers its screen.
#include "host/terminal/screen_switch.h"

#include <algorithm>

#include "host/terminal/foreground_screen.h"
#include "host/terminal/pty_process.h"
#include "host/terminal/terminal_sequences.h"
#include "host/terminal/terminal_signals.h"
#include "host/terminal/trace_log.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"

namespace qv {

void ScreenSwitch::takeView(Machine& m) {
  const Memory& mem = m.memory();
  for (int i = 0; i < UserTerminal::kCells; ++i)
    view_[i] = mem.read16(m.visibleCells() + 2 * static_cast<uint32_t>(i));
}

void ScreenSwitch::refreshView(Machine& m) {
  viewDirty_ = false;
  if (!started_) return;
  Memory& mem = m.memory();
  uint32_t at = m.visibleCells();
  for (int row = 0; row < UserTerminal::kRows; ++row)
    for (int col = 0; col < UserTerminal::kColumns; ++col) {
      int i = row * UserTerminal::kColumns + col;
      view_[i] = screen_.cell(row, col);
      mem.write16(at + 2 * i, view_[i]);
    }
  int row = std::min(screen_.cursorRow(), UserTerminal::kRows - 1);
  int col = std::min(screen_.cursorColumn(), UserTerminal::kColumns - 1);
  uint8_t page = mem.read8(bda::kSegment, bda::kActivePage) & 7;
  mem.write16(bda::kSegment, static_cast<uint16_t>(bda::kCursorPos + 2 * page),
              static_cast<uint16_t>(row << 8 | col));
}

void ScreenSwitch::renderKernel(Machine& m) {
  if (!terminal_.isOpen()) return;
  const Memory& mem = m.memory();
  uint8_t cells[UserTerminal::kCells * 2];
  mem.copyOut(m.visibleCells(), cells, sizeof cells);
  if (!terminal_.kernelScreen()) {
    bool same = true;
    for (int i = 0; same && i < UserTerminal::kCells; ++i)
      same = view_[i] == static_cast<uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8);
    if (same) return;
    // On the normal screen the kernel takes the alternate one, so that the
    // foreground's screen and scrollback stay as they are; on the
    // alternate screen it draws over the foreground's.
    ownScreen_ = !screen_.altScreen();
    trace(ownScreen_ ? "kernel screen, on the alternate screen"
                     : "kernel screen, over the foreground's alternate screen");
    poppedUpState_ = screen_.outputState();
    terminal_.beginKernelScreen(ownScreen_);
    if (ownScreen_) terminal_.write(screen_.redraw());  // around the kernel's 80 x 25
    replay_.clear();
    queries_.release();
  }
  uint8_t page = mem.read8(bda::kSegment, bda::kActivePage) & 7;
  uint16_t pos = mem.read16(bda::kSegment, static_cast<uint16_t>(bda::kCursorPos + 2 * page));
  uint16_t shape = mem.read16(bda::kSegment, bda::kCursorShape);
  uint8_t start = shape >> 8, end = shape & 0xFF;
  CursorLook c;
  c.row = (pos >> 8) % 25;
  c.column = (pos & 0xFF) % 80;
  c.visible = (start & 0x20) == 0 && (start & 0x1F) <= (end & 0x1F);
  c.block = (end & 0x1F) - (start & 0x1F) >= 3;
  terminal_.draw(cells, c, blink_);
}

void ScreenSwitch::showForeground() {
  if (!terminal_.kernelScreen()) return;
  terminal_.endKernelScreen();
  // The user's terminal is back on the screen the kernel left, in the
  // foreground's output modes of then; what the foreground wrote meanwhile
  // follows. When its oldest lines were dropped, or a resize meanwhile left
  // the kernel's rows in places, the screen is drawn again after it.
  std::string cut = queries_.release();  // a sequence the foreground did not finish
  if (ownScreen_) replay_.append(cut);
  const bool whole = ownScreen_ && !replay_.dropped();
  trace("foreground screen: " + (ownScreen_
                                     ? "replay of " + std::to_string(replay_.size()) + " bytes, " +
                                           std::to_string(replay_.lines()) + " lines" +
                                           (whole ? "" : ", the oldest dropped, then a redraw")
                                     : std::string("redraw")));
  if (ownScreen_) {
    terminal_.write(poppedUpState_);
    replay_.replay([this](std::string_view s) { terminal_.write(s); });
  }
  if (whole && !resizedWhileUp_) {
    terminal_.write(screen_.cursorLook());
  } else {
    std::string out;
    if (ownScreen_) {
      out = screen_.altScreen() ? sequence::kAlternateScreen : sequence::kNormalScreen;
    } else if (!screen_.altScreen()) {
      out = sequence::kNormalScreen;  // the kernel drew over the alternate screen
    }
    terminal_.write(out + screen_.redraw());
  }
  resizedWhileUp_ = false;
  noteAlternateScreen(screen_.altScreen());
  viewDirty_ = true;  // the kernel put back the view of the pop-up's time
  trace("foreground screen shown");
}

void ScreenSwitch::foregroundOutput(std::string_view out) {
  viewDirty_ = true;
  if (!terminal_.kernelScreen()) {
    // The user's terminal first: it draws while the emulator's side is kept.
    terminal_.write(out);
    screen_.write(out);
    // A mode change (the alternate screen among them) is followed at once.
    if (modeChange(out)) noteAlternateScreen(screen_.altScreen());
    return;
  }
  std::string rest;
  size_t at = 0;
  for (const TerminalQuery& q : queries_.scan(out, rest)) {
    screen_.write(out.substr(at, q.end - at));  // the screen as it was when asked
    at = q.end;
    answer(q);
  }
  screen_.write(out.substr(at));
  if (ownScreen_) replay_.append(rest);
}

void ScreenSwitch::answer(const TerminalQuery& q) {
  if (q.kind == TerminalQuery::Kind::CursorPosition) {
    trace("query answered from the screen", q.bytes);
    pty_.write("\x1b[" + std::to_string(screen_.cursorRow() + 1) + ";" +
               std::to_string(screen_.cursorColumn() + 1) + "R");
  } else if (std::string known = facts_.answerTo(q.bytes); !known.empty()) {
    trace("query answered as the terminal did before", q.bytes);
    pty_.write(known);
  } else {
    trace("query asked of the terminal", q.bytes);
    terminal_.write(q.bytes);  // its answer comes as typed input, passed on
  }
}

bool ScreenSwitch::modeChange(std::string_view out) {
  constexpr std::string_view kMode = "\x1b[?";
  std::string joined = lastBytes_;
  joined.append(out.substr(0, kMode.size() - 1));
  const bool found =
      joined.find(kMode) != std::string::npos || out.find(kMode) != std::string_view::npos;
  lastBytes_.append(out.substr(out.size() - std::min(out.size(), kMode.size() - 1)));
  lastBytes_.erase(0, lastBytes_.size() - std::min(lastBytes_.size(), kMode.size() - 1));
  return found;
}

void ScreenSwitch::resized() {
  trace("resized to " + std::to_string(screen_.rows()) + " x " + std::to_string(screen_.columns()));
  viewDirty_ = true;
  if (terminal_.kernelScreen()) {
    resizedWhileUp_ = true;
    if (ownScreen_) terminal_.write(screen_.redraw());
    terminal_.invalidate();
  }
}

}  // namespace qv
