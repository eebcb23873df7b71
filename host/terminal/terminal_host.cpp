#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/timerfd.h>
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
#include "host/drive_options.h"
#include "host/drives/host_drives.h"
#include "host/headless/key_script.h"
#include "host/speaker_audio.h"
#include "host/terminal/api_socket.h"
#include "host/terminal/foreground_screen.h"
#include "host/terminal/pty_process.h"
#include "host/terminal/serial_device.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/user_terminal.h"
#include "kernel/core/machine_code.h"
#include "kernel/platform/bios.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/dos.h"

namespace qv {

namespace {

constexpr long kTickNanoseconds = 54925494;  // 65536 / 1193180 s: the 18.2 Hz timer
constexpr int kEscTimeoutMs = 40;            // a lone ESC this long is the Esc key
constexpr uint64_t kMaxTicksAtOnce = 36;     // a stalled host catches up at most 2 s

std::atomic<bool> resized{false};

class TerminalHost : public HostIo {
 public:
  explicit TerminalHost(bool blink) : blink_(blink) {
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

  void setForeground(PtyProcess* pty) { pty_ = pty; }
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
  bool takePtyReadable() {
    bool r = ptyReadable_;
    ptyReadable_ = false;
    return r;
  }

  // The terminal is taken at the first idle moment or safe point: what the
  // kernel printed before (the banner) stays on the normal screen.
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
    render(m);
    for (;;) {
      if (ticksDue_ > 0) {
        --ticksDue_;
        tick(m);
        return;
      }
      if (!events_.empty() && kind == WaitKind::Key) {
        deliverOne(m);
        return;
      }
      if (foregroundWaiting_ && (ptyReadable_ || !apiRequests_.empty())) return;
      waitForInput(m, true);
    }
  }

  // A computing kernel: real ticks and keys reach it between statements.
  void safePoint(Machine& m) override {
    takeTerminal(m);
    waitForInput(m, false);
    while (ticksDue_ > 0) {
      --ticksDue_;
      tick(m);
    }
    if (!events_.empty()) deliverOne(m);
    render(m);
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
    if (terminal_.isOpen()) (void)!write(1, "\a", 1);
  }

 private:
  void render(Machine& m) {
    if (!terminal_.isOpen()) return;
    if (resized.exchange(false)) terminal_.invalidate();
    const Memory& mem = m.memory();
    uint8_t cells[UserTerminal::kCells * 2];
    mem.copyOut(m.visibleCells(), cells, sizeof cells);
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

  // A tick of the real clock; the speaker follows the timer's channel 2.
  void tick(Machine& m) {
    m.timerTick();
    speaker_.setFrequency(m.ports().speakerFrequency());
  }

  void deliverOne(Machine& m) {
    KeyEvent e = events_.front();
    events_.pop_front();
    if (e.kind == KeyEvent::Kind::Tick) {
      m.timerTick();
      return;
    }
    if (e.extended) m.keyboardCode(0xE0);
    m.keyboardCode(e.code, e.word);
  }

  void addKeys(const std::string& keys) {
    if (keys.empty()) return;
    KeyScript script = parseKeyScript(keys);
    for (const KeyEvent& e : script.events) events_.push_back(e);
  }

  // Reads what is there (blocking until something is when `block`).
  void waitForInput(Machine& m, bool block) {
    pollfd fds[4 + 9];
    int n = 0;
    fds[n++] = {0, POLLIN, 0};
    if (timerFd_ >= 0) fds[n++] = {timerFd_, POLLIN, 0};
    int ptyIndex = -1;
    if (foregroundWaiting_ && pty_ && !ptyReadable_) {
      ptyIndex = n;
      fds[n++] = {pty_->fd(), POLLIN, 0};
    }
    int apiFirst = n;
    if (api_)
      for (int fd : api_->fds()) fds[n++] = {fd, POLLIN, 0};
    int timeout = !block ? 0 : decoder_.pending() ? kEscTimeoutMs : -1;
    int ready = poll(fds, static_cast<nfds_t>(n), timeout);
    if (ready < 0) return;  // a signal (a resize): the caller loops
    if (ready == 0) {
      if (block && decoder_.pending()) addKeys(decoder_.flush());
      return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t got = read(0, buf, sizeof buf);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        later_ += "qvrt: the terminal is gone\n";
        m.halt(1);
      }
      if (got > 0) addKeys(decoder_.feed(std::string_view(buf, static_cast<size_t>(got))));
    }
    if (timerFd_ >= 0 && (fds[1].revents & POLLIN)) {
      uint64_t expirations = 0;
      if (read(timerFd_, &expirations, sizeof expirations) == sizeof expirations)
        ticksDue_ += expirations < kMaxTicksAtOnce ? expirations : kMaxTicksAtOnce;
    }
    if (ptyIndex >= 0 && (fds[ptyIndex].revents & (POLLIN | POLLHUP | POLLERR)))
      ptyReadable_ = true;
    bool apiReady = false;
    for (int i = apiFirst; i < n; ++i) apiReady |= fds[i].revents != 0;
    if (apiReady)
      while (auto r = api_->service()) apiRequests_.push_back(*r);
  }

  UserTerminal terminal_;
  SpeakerAudio speaker_;
  TerminalKeyDecoder decoder_;
  std::deque<KeyEvent> events_;
  uint64_t ticksDue_ = 0;
  int timerFd_ = -1;
  bool blink_;
  PtyProcess* pty_ = nullptr;
  ApiServer* api_ = nullptr;
  std::FILE* printer_ = nullptr;
  SerialDevice* com1_ = nullptr;
  std::deque<ApiRequest> apiRequests_;
  bool foregroundWaiting_ = false;
  bool ptyReadable_ = false;
  std::string later_;
};

// The foreground program of the machine: it keeps the shell's screen in
// display memory and types the keys it reads through the keyboard services
// (so the kernel's hook sees every one) into the shell.
class ShellForeground {
 public:
  ShellForeground(Machine& m, TerminalHost& host, PtyProcess& pty)
      : m_(m), host_(host), pty_(pty), screen_([this](std::string_view s) { pty_.write(s); }) {}

  [[noreturn]] void run() {
    for (;;) {
      bool busy = false;
      host_.takePtyReadable();
      std::string out = pty_.read();
      if (!out.empty()) {
        screen_.write(out);
        busy = true;
      } else if (pty_.exited()) {
        m_.halt(0);
      }
      if (screen_.takeChanged()) {
        showScreen();
        busy = true;
      }
      Registers r;
      r.setAh(0x01);
      m_.interrupt(0x16, r);
      if (!r.zero()) {
        r.setAh(0x00);
        m_.interrupt(0x16, r);
        screen_.key(r.ax);
        busy = true;
      }
      if (auto call = host_.takeApiRequest()) {
        apiCall(*call);
        busy = true;
      }
      if (!busy) waitIdle();
    }
  }

 private:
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
  void apiCall(const ApiRequest& call) {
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
    r.ax = 0xEF10;
    r.dx = call.queued ? 0x5157 : 0x5156;
    r.cx = static_cast<uint16_t>(call.text.size());
    r.es = apiBlock_;
    r.bx = 0;
    m_.interrupt(0x10, r);
    std::string result;
    if (r.ax == 0x4F4B) {
      result.resize(std::min<size_t>(r.cx, kApiMaxText));
      m_.memory().copyOut(Memory::linear(r.es, r.bx), result.data(), result.size());
    }
    host_.answerApi(call, r.ax, result);
  }

  void showScreen() {
    Memory& mem = m_.memory();
    uint32_t at = m_.visibleCells();
    for (int row = 0; row < ForegroundScreen::kRows; ++row)
      for (int col = 0; col < ForegroundScreen::kColumns; ++col)
        mem.write16(at + 2 * (row * ForegroundScreen::kColumns + col), screen_.cell(row, col));
    Registers r;
    r.setAh(0x02);
    r.setBh(0);
    r.setDh(static_cast<uint8_t>(screen_.cursorRow()));
    r.setDl(static_cast<uint8_t>(screen_.cursorColumn()));
    m_.interrupt(0x10, r);
    bool visible = screen_.cursorVisible();
    if (visible != cursorShown_) {
      Registers s;
      s.setAh(0x01);
      s.cx = visible ? 0x0607 : 0x2000;
      m_.interrupt(0x10, s);
      cursorShown_ = visible;
    }
  }

  Machine& m_;
  TerminalHost& host_;
  PtyProcess& pty_;
  ForegroundScreen screen_;
  bool cursorShown_ = true;
  uint16_t apiBlock_ = 0;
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
    m.memory().copyIn(Memory::linear(at.segment, static_cast<uint16_t>(at.offset - 4)), "qvtk", 4);
    m.setVector(vector, at);
  }
}

}  // namespace

int runTerminal(const CommandLine& cl, const ProcessMain& kernel, std::string& error) {
  HostDrives drives;
  if (!mapDriveOptions(drives, cl.drives, error)) return 2;
  if (std::string why; !cl.com1.empty() && !usableSerialDevice(cl.com1, why)) {
    error = "cannot use '" + cl.com1 + "' as COM1: " + why;
    return 2;
  }
  if (!isatty(0) || !isatty(1)) {
    error = "standard input and output must be a terminal (use --headless otherwise)";
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = [](int) { resized = true; };
  sigaction(SIGWINCH, &sa, nullptr);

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
  PtyProcess pty;
  int status = 0;
  {
    TerminalHost host(cl.blink);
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
    // A kernel already resident for this user (this run's shell may be its
    // own) answers on the socket: its signature is then found where the
    // installation test looks, so this kernel refuses as on a PC.
    auto probe = apiRequest("PROBE", "");
    bool resident = probe && probe->ax == "qvtk";
    if (resident) markInstalled(m);
    ApiServer api;
    std::string tail = cl.tail();
    std::string startError;
    Ticker ticker(m);
    status = m.run([&] {
      if (kernel) {
        ExecResult r = m.exec(kernel, tail, false);
        if (!r.resident) m.halt(r.exitCode);  // refused, or ended at once
        std::string why;
        if (!resident && api.listen(why)) host.setApiServer(&api);
      }
      if (!pty.start(shell, cl.exec, {}, startError)) m.halt(2);
      host.setForeground(&pty);
      ShellForeground(m, host, pty).run();
    });
    if (!startError.empty()) error = startError;
  }
  if (printer != nullptr) printerPipe ? pclose(printer) : std::fclose(printer);
  return status;
}

}  // namespace qv
