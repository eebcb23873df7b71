// The console run: keys from standard input, the program's lines to
// standard output, the terminal's modes while it runs.
#include "host/console/console_host.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>

#include "host/headless/virtual_pc.h"
#include "host/run_drives.h"

namespace qv {

namespace {

constexpr int kInternalError = 3;

// Standard input's terminal modes while the program runs: keys one by one,
// no echo, signals as usual; put back at the end and by the ending signals.
termios savedModes{};
volatile sig_atomic_t modesSaved = 0;

void restoreModes() {
  if (modesSaved) tcsetattr(0, TCSANOW, &savedModes);
  modesSaved = 0;
}

void endBySignal(int sig) {
  restoreModes();
  signal(sig, SIG_DFL);
  raise(sig);
}

class KeysAsTyped {
 public:
  KeysAsTyped() {
    if (!isatty(0) || tcgetattr(0, &savedModes) != 0) return;
    termios raw = savedModes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modesSaved = 1;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = endBySignal;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
    tcsetattr(0, TCSANOW, &raw);
  }
  ~KeysAsTyped() { restoreModes(); }
  KeysAsTyped(const KeysAsTyped&) = delete;
  KeysAsTyped& operator=(const KeysAsTyped&) = delete;
};

}  // namespace

void ConsoleHost::readKeys() {
  char buffer[4096];
  while (keys_.empty() && !ended_) {
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      keys_.end();
    } else {
      keys_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
}

void ConsoleHost::idle(Machine& m, WaitKind kind) {
  if (kind == WaitKind::Tick) {
    m.timerTick();
    return;
  }
  flush();
  readKeys();
  if (keys_.empty()) {
    finish();
    std::fprintf(stderr, "%s: the input ended while the program waited for a key\n", name_.c_str());
    m.halt(1);
  }
  deliverKey(m);
}

void ConsoleHost::emptyPoll(Machine& m) {
  if (keys_.empty()) {
    if (ended_) return;
    // A program polling a terminal goes on computing until a key is typed;
    // from a file or a pipe each poll takes the next key, so the same input
    // gives the same run.
    if (::isatty(in_)) {
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
    }
    flush();
    readKeys();
    if (keys_.empty()) return;
  }
  deliverKey(m);
}

void ConsoleHost::deliverKey(Machine& m) {
  for (const KeyEvent& e : keys_.next()) {
    if (e.kind == KeyEvent::Kind::Tick) {
      m.timerTick();
      continue;
    }
    if (e.extended) m.keyboardCode(0xE0);
    m.keyboardCode(e.code, e.word);
  }
}

void ConsoleHost::standardOutput(std::string_view bytes) {
  write(output_.feed(bytes));
}

void ConsoleHost::write(const std::string& text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), out_);
  lineOpen_ = text.back() != '\n';
}

void ConsoleHost::flush() {
  std::fflush(out_);
}

void ConsoleHost::finish() {
  write(output_.finish());
  // A run that ended inside a line (the input ended at a prompt) ends it.
  if (lineOpen_) write("\n");
  std::fflush(out_);
}

int runConsole(const CommandLine& cl, const ProcessMain& kernel, const std::string& name,
               std::string& error) {
  RunDrives drives;
  if (!drives.map(cl, error)) return 2;
  ConsoleHost host(0, stdout, name);
  KeysAsTyped modes;
  Machine m(MachineOptions{.mono = cl.mono, .ems = !cl.noEms}, &host);
  int status;
  try {
    status = runVirtualPc(m, drives, kernel, cl.tail());
  } catch (const std::bad_alloc&) {
    host.finish();
    throw;  // main reports it as every program does: insufficient memory
  } catch (const std::exception& e) {
    host.finish();
    error = std::string("internal error: ") + e.what();
    return kInternalError;
  }
  host.finish();
  return status;
}

}  // namespace qv
