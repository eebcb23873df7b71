// The terminal run: the host of the machine in the user's terminal (real ticks,
// the terminal's keys, the foreground's output, calls of other programs, the
// printer and COM1), the foreground program that is the user's shell, and the
// set-up of a run.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <thread>

#include "host/command_line_files.h"
#include "host/cp437.h"
#include "host/headless/key_script.h"
#include "host/kernel_entry.h"
#include "host/run_drives.h"
#include "host/speaker_audio.h"
#include "host/terminal/api_socket.h"
#include "host/terminal/foreground_screen.h"
#include "host/terminal/key_queue.h"
#include "host/terminal/pty_process.h"
#include "host/terminal/screen_switch.h"
#include "host/terminal/serial_device.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_signals.h"
#include "host/terminal/trace_log.h"
#include "host/terminal/user_terminal.h"
#include "kernel/core/machine_code.h"
#include "kernel/platform/bios.h"
#include "kernel/platform/dos.h"
#include "kernel/resident/popup_api.h"
#include "kernel/resident/resident_state.h"

namespace qv {

namespace {

constexpr long kTickNanoseconds = 54925494;  // 65536 / 1193180 s: the 18.2 Hz timer
constexpr int kCutTimeoutMs = 40;            // a sequence cut short this long goes on as it is
constexpr uint64_t kMaxTicksAtOnce = 36;     // a stalled host catches up at most 2 s
std::atomic<bool> resized{false};

class TerminalHost : public HostIo {
 public:
  TerminalHost(bool blink, ForegroundScreen& screen, PtyProcess& pty,
               std::optional<std::vector<KeyEvent>> hotKey, std::string hotKeyName)
      : screen_(screen),
        pty_(pty),
        hotKeyName_(std::move(hotKeyName)),
        keys_(pty, std::move(hotKey), kernelRuns_),
        switch_(terminal_, screen, pty, facts_, blink) {
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec period{};
    period.it_interval.tv_nsec = kTickNanoseconds;
    period.it_value.tv_nsec = kTickNanoseconds;
    if (timerFd_ >= 0) timerfd_settime(timerFd_, 0, &period, nullptr);
  }
  ~TerminalHost() override {
    terminal_.close();
    if (timerFd_ >= 0) close(timerFd_);
    std::fwrite(later_.data(), 1, later_.size(), stdout);
    std::fflush(stdout);
  }

  void setApiServer(ApiServer* api) { api_ = api; }
  std::optional<ApiRequest> takeApiRequest() {
    if (apiRequests_.empty()) return std::nullopt;
    ApiRequest r = apiRequests_.front();
    apiRequests_.pop_front();
    return r;
  }
  void answerApi(const ApiRequest& r, uint16_t ax, const std::string& result) {
    if (api_) api_->answer(r, ax, result);
  }
  void setForegroundWaiting(bool waiting) { foregroundWaiting_ = waiting; }
  KeyQueue& keys() { return keys_; }
  ScreenSwitch& screens() { return switch_; }
  // The terminal is taken at the first idle moment or safe point: what the
  // kernel printed before (the banner) stays on the screen.
  void takeTerminal(Machine& m) {
    if (terminal_.isOpen()) return;
    std::string error;
    if (!terminal_.open(error)) {
      later_ += "qvrt: " + error + "\n";
      m.halt(2);
    }
  }

  void idle(Machine& m, WaitKind kind) override {
    takeTerminal(m);
    const bool fg = inForeground(m);
    if (fg) {
      switch_.showForeground();
    } else {
      ++kernelRuns_;
      switch_.renderKernel(m);
    }
    for (;;) {
      if (fg && switch_.viewDirty() && (ticksDue_ > 0 || !keys_.empty())) switch_.refreshView(m);
      if (ticksDue_ > 0) {
        --ticksDue_;
        tick(m);
        return;
      }
      if (!keys_.empty() && kind == WaitKind::Key && keys_.deliverOne(m, fg)) return;
      if (fg && foregroundWaiting_ && (foregroundGone() || !apiRequests_.empty())) return;
      waitForInput(m, kind == WaitKind::Tick || keys_.empty());
    }
  }

  // A computing kernel: real ticks and keys reach it between statements.
  void safePoint(Machine& m) override {
    takeTerminal(m);
    const bool fg = inForeground(m);
    if (!fg) ++kernelRuns_;
    waitForInput(m, false);
    while (ticksDue_ > 0) {
      --ticksDue_;
      tick(m);
    }
    if (!keys_.empty()) keys_.deliverOne(m, fg);
    if (!fg) switch_.renderKernel(m);
  }

  // A message of qvrt itself, on its standard error (once the terminal is
  // taken, when it is given back).
  void warning(const std::string& text) {
    if (terminal_.isOpen()) {
      later_ += "qvrt: " + text + "\n";
    } else {
      std::fprintf(stderr, "qvrt: %s\n", text.c_str());
    }
  }

  void standardOutput(std::string_view bytes) override {
    std::string text;
    for (char c : bytes)
      if (c != '\r') text.push_back(c);
    std::string utf8 = cp437::outputToUtf8(text);
    if (terminal_.isOpen()) {
      later_ += utf8;  // shown when the terminal is given back
    } else {
      std::fwrite(utf8.data(), 1, utf8.size(), stdout);
      std::fflush(stdout);
    }
  }

  // COM1 on the host device of --com1; the other ports have nothing attached.
  void setSerial(SerialDevice* com1) { com1_ = com1; }
  uint16_t serialInit(unsigned n, uint8_t params) override {
    if (n == 0 && com1_ != nullptr) return com1_->initialise(params);
    return HostIo::serialInit(n, params);
  }

  // Printer 0: the file or command of --printer; without one, a time-out.
  void setPrinter(std::FILE* printer) { printer_ = printer; }
  uint8_t printer(unsigned n, uint8_t byte) override {
    if (n != 0 || printer_ == nullptr) return HostIo::printer(n, byte);
    if (std::fputc(byte, printer_) == EOF || std::fflush(printer_) != 0) return 0x01;
    return 0x90;  // not busy, selected
  }

  void bell() override {
    if (terminal_.isOpen()) terminal_.write("\a");
  }

  std::string hotKeyName() const override { return hotKeyName_; }

  bool inForeground(Machine& m) const { return m.currentContext() == m.foregroundContext(); }
  bool foregroundGone() { return pty_.ended() && pty_.exited(); }

  // A tick of the real clock; the speaker follows the timer's channel 2.
  void tick(Machine& m) {
    m.timerTick();
    speaker_.setFrequency(m.ports().speakerFrequency());
  }

  void readForeground() {
    std::string out = pty_.read();
    if (out.empty()) return;
    switch_.foregroundOutput(out);
  }

  void followResize() {
    if (!resized.exchange(false)) return;
    int rows, columns;
    terminal_.size(rows, columns);
    pty_.resize(rows, columns);
    screen_.resize(rows, columns);
    switch_.resized();
  }

  // The keys of a read to the queue; the terminal's answers to the foreground
  // at once, whoever has the keyboard, and noted for later questions.
  void addKeys(const std::vector<TypedKey>& keys) {
    std::vector<TypedKey> typed;
    for (const TypedKey& k : keys) {
      if (!k.reply) {
        typed.push_back(k);
        continue;
      }
      trace("answer of the terminal to the foreground", k.bytes);
      facts_.note(k.bytes);
      pty_.write(k.bytes);
    }
    keys_.add(typed);
  }

  // Reads what is there (blocking until something is when `block`).
  void waitForInput(Machine& m, bool block) {
    followResize();
    pollfd fds[4 + 9];
    int n = 0;
    fds[n++] = {0, POLLIN, 0};
    int timerIndex = -1, ptyIndex = -1;
    if (timerFd_ >= 0) {
      timerIndex = n;
      fds[n++] = {timerFd_, POLLIN, 0};
    }
    if (switch_.started() && !pty_.ended()) {
      ptyIndex = n;
      fds[n++] = {pty_.fd(), static_cast<short>(POLLIN | (pty_.writePending() ? POLLOUT : 0)), 0};
    }
    int apiFirst = n;
    if (api_)
      for (int fd : api_->fds())
        if (n < static_cast<int>(std::size(fds))) fds[n++] = {fd, POLLIN, 0};
    // A sequence cut by a read waits from when its last bytes came, not from
    // each wake-up (ticks come more often than it waits).
    int cutLeft = -1;
    if (decoder_.pending()) {
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - cutSince_);
      cutLeft = static_cast<int>(std::max<int64_t>(0, kCutTimeoutMs - waited.count()));
      if (cutLeft == 0) {
        addKeys(decoder_.flush());
        cutLeft = -1;
      }
    }
    int timeout = !block ? 0 : cutLeft;
    // A connection that is late with its request is ended on time.
    const int apiTimeout = api_ ? api_->timeoutMs() : -1;
    if (apiTimeout >= 0 && (timeout < 0 || apiTimeout < timeout)) timeout = apiTimeout;
    int ready = poll(fds, static_cast<nfds_t>(n), timeout);
    if (ready < 0) return;  // a signal (a resize): the caller loops
    if (ready == 0) {
      if (block && decoder_.pending()) addKeys(decoder_.flush());
      if (api_) serviceApi(m);
      return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = read(0, input_.data(), input_.size());
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        later_ += "qvrt: the terminal is gone\n";
        m.halt(1);
      }
      if (got > 0) {
        addKeys(decoder_.feed(std::string_view(input_.data(), static_cast<size_t>(got))));
        if (decoder_.pending()) cutSince_ = std::chrono::steady_clock::now();
      }
    }
    if (timerIndex >= 0 && (fds[timerIndex].revents & POLLIN)) {
      uint64_t expirations = 0;
      if (read(timerFd_, &expirations, sizeof expirations) == sizeof expirations)
        ticksDue_ += expirations < kMaxTicksAtOnce ? expirations : kMaxTicksAtOnce;
    }
    if (ptyIndex >= 0 && (fds[ptyIndex].revents & POLLOUT)) pty_.flush();
    if (ptyIndex >= 0 && (fds[ptyIndex].revents & (POLLIN | POLLHUP | POLLERR))) readForeground();
    bool apiReady = false;
    for (int i = apiFirst; i < n; ++i) apiReady |= fds[i].revents != 0;
    if (apiReady || (api_ && api_->timeoutMs() == 0)) serviceApi(m);
  }

  void serviceApi(Machine& m) {
    while (auto r = api_->service()) {
      // While the kernel is up no call can be served: answered at once.
      if (inForeground(m)) {
        apiRequests_.push_back(*r);
      } else {
        api_->answer(*r, 0, "");
      }
    }
  }

  UserTerminal terminal_;
  std::vector<char> input_ = std::vector<char>(65536);  // a paste comes in a few reads
  SpeakerAudio speaker_;
  TerminalKeyDecoder decoder_;
  std::chrono::steady_clock::time_point cutSince_;  // when the held bytes came
  uint64_t kernelRuns_ = 0;
  uint64_t ticksDue_ = 0;
  int timerFd_ = -1;
  ForegroundScreen& screen_;
  PtyProcess& pty_;
  std::string hotKeyName_;
  KeyQueue keys_;
  TerminalFacts facts_;  // before switch_, which answers from it
  ScreenSwitch switch_;
  ApiServer* api_ = nullptr;
  std::FILE* printer_ = nullptr;
  SerialDevice* com1_ = nullptr;
  std::deque<ApiRequest> apiRequests_;
  bool foregroundWaiting_ = false;
  std::string later_;
};

// The foreground program of the machine: it types the keys it reads through
// the keyboard services (so the kernel's hooks see every one) into the shell,
// as the bytes they were typed as, and makes the calls of other programs.
class ShellForeground {
 public:
  ShellForeground(Machine& m, TerminalHost& host, PtyProcess& pty, ForegroundScreen& screen,
                  uint16_t& apiBlock)
      : m_(m), host_(host), pty_(pty), screen_(screen), apiBlock_(apiBlock) {}

  [[noreturn]] void run() {
    host_.screens().foregroundStarted();
    for (;;) {
      host_.screens().showForeground();
      if (pty_.ended() && pty_.exited()) m_.halt(pty_.exitStatus());  // qvrt ends as its shell did
      bool busy = false;
      Registers r;
      r.setAh(0x01);
      if (typedEnhancedKey()) {
        busy = true;
      } else if (m_.interrupt(0x16, r), !r.zero()) {
        r.setAh(0x00);
        m_.interrupt(0x16, r);
        if (auto bytes = host_.keys().typedBytes(r.ax)) {
          pty_.write(*bytes);
        } else {
          screen_.key(r.ax);
        }
        busy = true;
      } else {
        host_.keys().noKeyWaiting();
      }
      if (auto call = host_.takeApiRequest()) {
        apiCall(*call);
        busy = true;
      }
      if (!busy) waitIdle();
    }
  }

 private:
  // A typed key that reading with function 0x00 drops (keypad 5 while it is
  // no hot key): read with the enhanced function and passed on.
  bool typedEnhancedKey() {
    Registers r;
    r.setAh(0x11);
    m_.interrupt(0x16, r);
    if (r.zero() || (r.ax & 0xFF) != 0xF0 || !host_.keys().typedWaiting(r.ax)) return false;
    r.setAh(0x10);
    m_.interrupt(0x16, r);
    if (auto bytes = host_.keys().typedBytes(r.ax)) pty_.write(*bytes);
    return true;
  }

  // Waiting for input as a DOS program does: inside DOS, with the idle call.
  void waitIdle() {
    Dos& dos = m_.dos();
    dos.setInDos(static_cast<uint8_t>(dos.inDos() + 1));
    Registers idle;
    m_.interrupt(0x28, idle);
    host_.setForegroundWaiting(true);
    m_.idle(WaitKind::Key);
    host_.setForegroundWaiting(false);
    dos.setInDos(static_cast<uint8_t>(dos.inDos() - 1));
  }

  // A call of the pop-up interface, made as a program on the PC makes it. The
  // text stays in its block until the next call (a queued call reads it later).
  // While no BASIC program runs, the call is answered at once with AX 0: the
  // client says so instead of popping the kernel up to its prompt.
  void apiCall(const ApiRequest& call) {
    if (!kernelProgramRunning()) {
      host_.answerApi(call, 0, "");
      return;
    }
    host_.screens().refreshViewIfDirty(m_);  // the call may pop the kernel up over it
    if (apiBlock_ == 0) {
      Registers a;
      a.setAh(0x48);
      a.bx = (kApiMaxText + 15) / 16;
      m_.interrupt(0x21, a);
      if (a.carry()) {
        host_.answerApi(call, 0, "");
        return;
      }
      apiBlock_ = a.ax;
    }
    m_.memory().copyIn(Memory::linear(apiBlock_, 0), call.text.data(), call.text.size());
    Registers r;
    r.ax = kApiFunction;
    r.dx = call.queued ? kApiQueue : kApiCall;
    r.cx = static_cast<uint16_t>(call.text.size());
    r.es = apiBlock_;
    r.bx = 0;
    m_.interrupt(0x10, r);
    std::string result;
    if (r.ax == kApiServed) {
      result.resize(std::min<size_t>(r.cx, kApiMaxText));
      m_.memory().copyOut(Memory::linear(r.es, r.bx), result.data(), result.size());
    }
    host_.answerApi(call, r.ax, result);
  }

  Machine& m_;
  TerminalHost& host_;
  PtyProcess& pty_;
  ForegroundScreen& screen_;
  uint16_t& apiBlock_;
};

// Says at every tick of the real clock that events may wait, so a computing
// kernel takes them at its next statement boundary.
class Ticker {
 public:
  explicit Ticker(Machine& m)
      : thread_([this, &m] {
          while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(kTickNanoseconds));
            m.notifyEvents();
          }
        }) {}
  ~Ticker() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

DateTime localNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime d;
  d.year = static_cast<uint16_t>(local.tm_year + 1900);
  d.month = static_cast<uint8_t>(local.tm_mon + 1);
  d.day = static_cast<uint8_t>(local.tm_mday);
  d.hour = static_cast<uint8_t>(local.tm_hour);
  d.minute = static_cast<uint8_t>(local.tm_min);
  d.second = static_cast<uint8_t>(local.tm_sec);
  d.hundredths = static_cast<uint8_t>(ts.tv_nsec / 10000000);
  return d;
}

// The installation signature before handlers of vectors 0xC9 and 0xF7.
void markInstalled(Machine& m) {
  for (uint8_t vector : {0xC9, 0xF7}) {
    FarPtr at = m.addHandler([](Machine&, Registers&) {});
    m.memory().copyIn(Memory::linear(at.segment, static_cast<uint16_t>(at.offset - 4)),
                      kInstallSignature, sizeof kInstallSignature);
    m.setVector(vector, at);
  }
}

}  // namespace

int runTerminal(const CommandLine& cl, const ProcessMain& kernel, std::string& error) {
  RunDrives drives;
  if (!drives.map(cl, error)) return 2;
  if (std::string why; !cl.com1.empty() && !usableSerialDevice(cl.com1, why)) {
    error = "cannot use '" + cl.com1 + "' as COM1: " + why;
    return 2;
  }
  if (!UserTerminal::usable(error)) return 2;
  std::optional<std::vector<KeyEvent>> hotKey;
  if (!cl.hotKey.empty()) {
    KeyScript key = parseKeyScript("{" + cl.hotKey + "}");
    if (!key.ok() || key.events.empty()) {
      error = "unknown hot key '" + cl.hotKey + "' (a key name such as F12, Alt+Q or Ctrl+])";
      return 2;
    }
    hotKey = key.events;
  }
  struct sigaction sa {};
  sa.sa_handler = [](int) { resized = true; };
  sigaction(SIGWINCH, &sa, nullptr);
  installTerminalSignals();

  const char* shellEnv = std::getenv("SHELL");
  std::string shell = shellEnv && *shellEnv ? shellEnv : "/bin/sh";
  // --printer FILE appends to FILE; --printer '|COMMAND' pipes to COMMAND.
  std::FILE* printer = nullptr;
  bool printerPipe = !cl.printerFile.empty() && cl.printerFile[0] == '|';
  if (!cl.printerFile.empty()) {
    std::string why = "cannot start the command";
    printer = printerPipe ? popen(cl.printerFile.c_str() + 1, "w")
                          : openOutputFile(cl.printerFile, OutputStart::Append, why);
    if (printer == nullptr) {
      error = "cannot open printer '" + cl.printerFile + "': " + why;
      return 2;
    }
  }
  if (!openTrace(error)) {
    if (printer != nullptr) printerPipe ? pclose(printer) : std::fclose(printer);
    return 2;
  }
  int rows = UserTerminal::kRows, columns = UserTerminal::kColumns;
  UserTerminal().size(rows, columns);
  // The shell's terminal starts as the user's is now, before qvrt takes it raw.
  termios userModes{};
  const bool haveModes = tcgetattr(0, &userModes) == 0;
  PtyProcess pty;
  ForegroundScreen screen(rows, columns, [&pty](std::string_view s) { pty.write(s); });
  int status = 0;
  {
    TerminalHost host(cl.blink, screen, pty, hotKey, cl.hotKey);
    host.setPrinter(printer);
    std::optional<SerialDevice> com1;
    if (!cl.com1.empty()) host.setSerial(&com1.emplace(cl.com1));
    MachineOptions options;
    options.mono = cl.mono;
    options.ems = !cl.noEms;
    options.start = localNow();  // the PC's clock is the host's local time
    Machine m(options, &host);
    m.dos().setFileSystem(&drives);
    m.setCodeRunner(runInterruptCode);  // guest code behind a vector runs in the emulator
    host.screens().takeView(m);
    // A kernel already resident for this user (this run's shell may be its
    // own) answers on the socket: its signature is then found where the
    // installation test looks, so this kernel refuses as on a PC. One with
    // every connection taken answers BUSY, and is resident too.
    auto probe = apiRequest("PROBE", "");
    bool resident =
        probe && (probe->ax == std::string(kInstallSignature, sizeof kInstallSignature) ||
                  probe->ax == "BUSY");
    if (resident) markInstalled(m);
    std::optional<ApiServer> api;
    std::string tail = cl.tail();
    std::string startError;
    Ticker ticker(m);
    status = m.run([&] {
      if (kernel) {
        ExecResult r = m.exec(kernel, tail, false);
        if (!r.resident) m.halt(r.exitCode);  // refused, or ended at once
        std::string why, warning;
        if (!resident) {
          if (api.emplace().listen(why, warning)) {
            host.setApiServer(&*api);
          } else {
            warning = "calls cannot reach this kernel: " + why;
            api.reset();
          }
        }
        if (!warning.empty()) host.warning(warning);
      }
      if (!pty.start(shell, cl.exec, {}, rows, columns, haveModes ? &userModes : nullptr,
                     startError))
        m.halt(2);
      rememberForeground(pty.pid());
      uint16_t apiBlock = 0;
      for (;;) {
        try {
          ShellForeground(m, host, pty, screen, apiBlock).run();
        } catch (const ContextUnwind& u) {
          if (!u.restart) throw;
          // The kernel unloaded itself: the shell goes on without it, and
          // nobody answers calls any more.
          host.setApiServer(nullptr);
          api.reset();
        }
      }
    });
    if (!startError.empty()) error = startError;
  }
  if (printer != nullptr) printerPipe ? pclose(printer) : std::fclose(printer);
  closeTrace();
  return status;
}

}  // namespace qv
