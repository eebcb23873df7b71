// What puts the user's terminal back when qvrt ends abruptly: SIGTERM,
// SIGINT, SIGQUIT and SIGHUP restore its modes, leave the alternate screen,
// show the cursor, remove the call socket, hang up the foreground and end
// qvrt by the same signal; so do the fatal ones (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), except that a fault of qvrt's own goes on to the handler
// that was there before.
#pragma once

#include <sys/types.h>
#include <termios.h>

namespace qv {

// The modes to restore; until then (and after `forgetTerminal`) the handlers
// leave the terminal alone.
void rememberTerminal(const termios& modes);
void forgetTerminal();
// The foreground to hang up.
void rememberForeground(pid_t pid);
// Whether the user's terminal shows its alternate screen now.
void noteAlternateScreen(bool on);
void installTerminalSignals();

}  // namespace qv
