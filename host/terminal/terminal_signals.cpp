// The handlers that give the user's terminal back when qvrt ends by a signal.
#include "host/terminal/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "host/terminal/api_socket.h"
#include "host/terminal/terminal_sequences.h"

namespace qv {

namespace {

termios saved{};
volatile sig_atomic_t haveModes = 0;
volatile sig_atomic_t onAlternate = 0;
volatile pid_t foreground = -1;

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Earlier actions, indexed by signal number; only the entries for kCrashes are filled.
struct sigaction before[65];

void put(const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = ::write(1, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Only async-signal-safe calls.
void restore() {
  if (!haveModes) return;
  haveModes = 0;
  put(sequence::kResetPen);
  if (onAlternate) put(sequence::kNormalScreen);
  put(sequence::kResetInputModes);  // the foreground can no longer reset them
  put(sequence::kDefaultCursorShape);
  put(sequence::kShowCursor);
  put("\r\n");
  tcsetattr(0, TCSANOW, &saved);
}

void ending(int sig) {
  restore();
  removeApiSocket();
  if (foreground > 0) kill(foreground, SIGHUP);
  signal(sig, SIG_DFL);
  raise(sig);
}

void crash(int sig, siginfo_t* info, void*) {
  restore();
  removeApiSocket();
  if (foreground > 0) kill(foreground, SIGHUP);
  // A fault of this process repeats on return and reaches the previous handler
  // (a sanitizer's report, or the default action). One sent by another process
  // (kill -SEGV) or by abort would not come back: it takes its default action.
  if (sig == SIGABRT || info == nullptr || info->si_code <= 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  sigaction(sig, &before[sig], nullptr);
}

}  // namespace

void rememberTerminal(const termios& modes) {
  saved = modes;
  haveModes = 1;
}

void forgetTerminal() {
  haveModes = 0;
}

void rememberForeground(pid_t pid) {
  foreground = pid;
}

void noteAlternateScreen(bool on) {
  onAlternate = on ? 1 : 0;
}

void installTerminalSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = ending;
  for (int sig : kEnding) sigaction(sig, &sa, nullptr);
  sa.sa_sigaction = crash;
  sa.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (int sig : kCrashes) sigaction(sig, &sa, &before[sig]);
}

}  // namespace qv
