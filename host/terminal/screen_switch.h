// What the user's terminal shows: the foreground's screen (its output passed
// on as it comes) or, once the kernel's display differs from the view of the
// foreground's screen, the kernel's 80 x 25 drawn over it. The PC's display
// memory holds that view; at the pop-down the foreground's screen comes back
// as it is now, with what it wrote meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/replay_log.h"
#include "host/terminal/terminal_queries.h"
#include "host/terminal/user_terminal.h"

namespace qv {

class ForegroundScreen;
class Machine;
class PtyProcess;

class ScreenSwitch {
 public:
  // `blink`: attribute bit 7 blinks on the kernel's screen. `pty` takes the
  // answers to the foreground's queries while the kernel is up.
  // `facts` answers what the terminal said of itself before.
  ScreenSwitch(UserTerminal& terminal, ForegroundScreen& screen, PtyProcess& pty,
               const TerminalFacts& facts, bool blink)
      : terminal_(terminal), screen_(screen), pty_(pty), facts_(facts), blink_(blink) {}

  // The display before anything runs: until the foreground shows its
  // screen there, what differs from this is the kernel's.
  void takeView(Machine& m);
  // The foreground runs from now on: its screen is the PC's display.
  void foregroundStarted() {
    started_ = true;
    viewDirty_ = true;
  }
  bool started() const { return started_; }

  // The code page 437 view of the foreground's screen into display memory,
  // when the screen changed since the last one.
  bool viewDirty() const { return viewDirty_; }
  void refreshView(Machine& m);
  void refreshViewIfDirty(Machine& m) {
    if (viewDirty_) refreshView(m);
  }

  // The kernel runs: once its display differs from the foreground's view it
  // shows its screen, and from then on what changes on it.
  void renderKernel(Machine& m);
  // After a pop-down: the foreground's screen again, as it is now.
  void showForeground();

  // Output of the foreground: to its screen, and to the user's terminal or
  // kept for the pop-down; while the kernel is up its queries are answered
  // at once (the cursor position from its screen, the rest by the user's
  // terminal), and not again at the pop-down.
  void foregroundOutput(std::string_view out);
  // The user's terminal has a new size (the foreground's screen has it already).
  void resized();

 private:
  void answer(const TerminalQuery& q);
  bool modeChange(std::string_view out);

  UserTerminal& terminal_;
  ForegroundScreen& screen_;
  PtyProcess& pty_;
  const TerminalFacts& facts_;
  bool blink_;
  bool started_ = false;
  std::array<uint16_t, UserTerminal::kCells> view_{};
  bool viewDirty_ = true;
  bool ownScreen_ = false;     // the kernel took the alternate screen
  ReplayLog replay_;           // what the foreground wrote under the kernel's own screen
  std::string poppedUpState_;  // the foreground's output modes at the pop-up
  bool resizedWhileUp_ = false;
  QueryScanner queries_;
  std::string lastBytes_;  // the end of the output before, for a sequence cut by a read
};

}  // namespace qv
