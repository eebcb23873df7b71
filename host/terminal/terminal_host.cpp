#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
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
#include "host/terminal/pty_process.h"
#include "host/terminal/serial_device.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_signals.h"
#include "host/terminal/user_terminal.h"
#include "kernel/core/machine_code.h"
#include "kernel/platform/bios.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/dos.h"
#include "kernel/resident/popup_api.h"
#include "kernel/resident/resident_state.h"

namespace qv {

namespace {

constexpr long kTickNanoseconds = 54925494;  // 65536 / 1193180 s: the 18.2 Hz timer
constexpr int kCutTimeoutMs = 40;            // a sequence cut short this long goes on as it is
constexpr uint64_t kMaxTicksAtOnce = 36;     // a stalled host catches up at most 2 s
// The foreground's output kept while the kernel covers its screen, to be shown
// at the pop-down; beyond this its screen is drawn from the emulator instead.
constexpr size_t kMaxReplay = size_t{4} << 20;
// This many keys of text or more in one read of the terminal are a burst (a
// paste without bracketed-paste mode): no one types that fast.
constexpr size_t kBurstKeys = 16;

std::atomic<bool> resized{false};

// A typed key waiting for its turn: PC codes for the kernel, the bytes as
// typed for the foreground.
struct PendingKey {
  std::vector<KeyEvent> events;  // for a key passed on: what the kernel gets of it
  size_t next = 0;
  std::string bytes;
  bool passOn = false;  // no PC code: the foreground gets the bytes, the kernel the fallback
  uint64_t id = 0;
  // A burst: the foreground gets all its bytes in one write while the kernel
  // is down and takes no text key (kernelMayTakeText); otherwise it is these
  // keys again.
  std::vector<TypedKey> parts;
};

// The word function 0x00 makes of a stored word (see Bios::plainHead).
uint16_t plainWord(uint16_t word) {
  uint8_t lo = word & 0xFF, hi = word >> 8;
  if (lo == 0xE0 && hi != 0) return static_cast<uint16_t>(word & 0xFF00);
  if (hi == 0xE0) return static_cast<uint16_t>(((lo == 0x2F ? 0x35 : 0x1C) << 8) | lo);
  return word;
}

class TerminalHost : public HostIo {
 public:
  TerminalHost(bool blink, ForegroundScreen& screen, PtyProcess& pty,
               std::optional<std::vector<KeyEvent>> hotKey, std::string hotKeyName)
      : blink_(blink),
        screen_(screen),
        pty_(pty),
        hotKey_(std::move(hotKey)),
        hotKeyName_(std::move(hotKeyName)) {
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec period{};
    period.it_interval.tv_nsec = kTickNanoseconds;
    period.it_value.tv_nsec = kTickNanoseconds;
    if (timerFd_ >= 0) timerfd_settime(timerFd_, 0, &period, nullptr);
    kernelHotKey_ = parseKeyScript("{HotKey}").events;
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
  // The display before anything runs: until the foreground shows its
  // screen there, what differs from this is the kernel's.
  void takeView(Machine& m) {
    const Memory& mem = m.memory();
    for (int i = 0; i < UserTerminal::kCells; ++i)
      view_[i] = mem.read16(m.visibleCells() + 2 * static_cast<uint32_t>(i));
  }
  // The foreground runs from now on: its screen is the PC's display.
  void foregroundStarted() {
    started_ = true;
    viewDirty_ = true;
  }

  // The bytes a typed key came as, for the word the foreground read; nothing
  // for a word nobody typed (one the kernel fed).
  std::optional<std::string> typedBytes(uint16_t word) {
    if (typedWords_.empty()) return std::nullopt;
    auto [typed, bytes] = typedWords_.front();
    if (word != typed && word != plainWord(typed)) return std::nullopt;
    typedWords_.pop_front();
    return bytes;
  }
  void noKeyWaiting() { typedWords_.clear(); }
  // Before the foreground does what may pop the kernel up over its screen.
  void refreshViewIfDirty(Machine& m) {
    if (viewDirty_) refreshView(m);
  }
  bool typedWaiting(uint16_t word) const {
    return !typedWords_.empty() && typedWords_.front().first == word;
  }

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
      showForeground();
    } else {
      ++kernelRuns_;
      renderKernel(m);
    }
    for (;;) {
      if (fg && viewDirty_ && (ticksDue_ > 0 || !events_.empty())) refreshView(m);
      if (ticksDue_ > 0) {
        --ticksDue_;
        tick(m);
        return;
      }
      if (!events_.empty() && kind == WaitKind::Key && deliverOne(m, fg)) return;
      if (fg && foregroundWaiting_ && (foregroundGone() || !apiRequests_.empty())) return;
      waitForInput(m, kind == WaitKind::Tick || events_.empty());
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
    if (!events_.empty()) deliverOne(m, fg);
    if (!fg) renderKernel(m);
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

  // After a pop-down: the foreground's screen again, as it is now.
  void showForeground() {
    if (!terminal_.kernelScreen()) return;
    terminal_.endKernelScreen();
    if (ownScreen_ && !replayOverflow_) {
      // The user's terminal is back on the screen the kernel left; what the
      // foreground wrote meanwhile follows.
      terminal_.write(replay_);
      terminal_.write(screen_.cursorLook());
    } else {
      bool shows = !ownScreen_;  // whether the user's terminal is on its alternate screen
      std::string out;
      if (screen_.altScreen() != shows) out = screen_.altScreen() ? "\x1b[?1049h" : "\x1b[?1049l";
      terminal_.write(out + screen_.redraw());
    }
    replay_.clear();
    replay_.shrink_to_fit();
    screen_.setAnswering(false);
    noteAlternateScreen(screen_.altScreen());
    viewDirty_ = true;  // the kernel put back the view of the pop-up's time
  }

 private:
  bool inForeground(Machine& m) const { return m.currentContext() == m.foregroundContext(); }
  bool foregroundGone() { return pty_.ended() && pty_.exited(); }

  // The code page 437 view of the foreground's screen into display memory.
  void refreshView(Machine& m) {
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
  // The kernel runs: once its display differs from the foreground's view it
  // shows its screen, and from then on what changes on it.
  void renderKernel(Machine& m) {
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
      terminal_.beginKernelScreen(ownScreen_);
      if (ownScreen_) terminal_.write(screen_.redraw());  // around the kernel's 80 x 25
      replay_.clear();
      replayOverflow_ = false;
      screen_.setAnswering(!ownScreen_);  // the user's terminal sees none of its output now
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

  // A tick of the real clock; the speaker follows the timer's channel 2.
  void tick(Machine& m) {
    m.timerTick();
    speaker_.setFrequency(m.ports().speakerFrequency());
  }

  // The next event of the first waiting key; false when there was none to give.
  bool deliverOne(Machine& m, bool fg) {
    if (!events_.front().parts.empty()) {
      PendingKey burst = std::move(events_.front());
      events_.pop_front();
      if (fg && !kernelMayTakeText()) {
        pty_.write(burst.bytes);
        return true;
      }
      for (auto k = burst.parts.rbegin(); k != burst.parts.rend(); ++k)
        events_.push_front(pending(*k));
    }
    PendingKey& p = events_.front();
    if (p.passOn && fg) {
      pty_.write(p.bytes);
      events_.pop_front();
      return true;
    }
    if (p.next >= p.events.size()) {  // passed on, but the kernel has it now: nothing of it
      events_.pop_front();
      return false;
    }
    const KeyEvent e = p.events[p.next++];
    const bool note = fg && !p.passOn && p.id != notedId_;
    const uint64_t id = p.id;
    const std::string bytes = note ? p.bytes : std::string();
    if (p.next >= p.events.size()) events_.pop_front();
    if (e.kind == KeyEvent::Kind::Tick) {
      m.timerTick();
      return true;
    }
    Memory& mem = m.memory();
    const uint16_t tail = mem.read16(bda::kSegment, bda::kKeyBufferTail);
    const uint64_t runs = kernelRuns_;
    if (e.extended) m.keyboardCode(0xE0);
    m.keyboardCode(e.code, e.word);
    // The word the key stored, when the kernel let it through to the
    // foreground: it waits first in the buffer, unread.
    if (note && runs == kernelRuns_ && mem.read16(bda::kSegment, bda::kKeyBufferHead) == tail &&
        mem.read16(bda::kSegment, bda::kKeyBufferTail) != tail) {
      notedId_ = id;
      typedWords_.emplace_back(mem.read16(bda::kSegment, tail), bytes);
    }
    return true;
  }

  // The keys of one read, in order; a run of text keys long enough to be a
  // burst waits as one.
  void addKeys(const std::vector<TypedKey>& keys) {
    for (auto it = keys.begin(); it != keys.end();) {
      auto end = std::find_if_not(it, keys.end(), [this](const TypedKey& k) { return text(k); });
      if (static_cast<size_t>(end - it) >= kBurstKeys) {
        PendingKey burst;
        burst.id = ++lastId_;
        for (auto k = it; k != end; ++k) burst.bytes += k->bytes;
        burst.parts.assign(it, end);
        events_.push_back(std::move(burst));
        it = end;
      } else {
        for (auto k = it; k != end; ++k) events_.push_back(pending(*k));
        if (end != keys.end()) events_.push_back(pending(*end++));
        it = end;
      }
    }
  }

  PendingKey pending(const TypedKey& k) {
    PendingKey p;
    p.bytes = k.bytes;
    p.id = ++lastId_;
    KeyScript script;
    if (!k.keys.empty()) script = parseKeyScript(k.keys);
    if (!k.keys.empty() && script.ok()) {
      p.events = std::move(script.events);
      if (hotKey_ && p.events == *hotKey_) p.events = kernelHotKey_;  // the chosen hot key
    } else {
      p.passOn = true;
      if (!k.fallback.empty()) {
        KeyScript fallback = parseKeyScript(k.fallback);
        if (fallback.ok()) p.events = std::move(fallback.events);
      }
    }
    return p;
  }

  // A key of text: no escape sequence (so none of the kernel's hot key) and
  // not the chosen hot key.
  bool text(const TypedKey& k) {
    if (k.bytes.empty() || k.bytes[0] == '\x1b') return false;
    if (!hotKey_ || k.keys.empty()) return true;
    auto [at, added] = scriptEvents_.try_emplace(k.keys);
    if (added) at->second = parseKeyScript(k.keys).events;
    return at->second != *hotKey_;
  }

  void readForeground() {
    std::string out = pty_.read();
    if (out.empty()) return;
    screen_.write(out);
    viewDirty_ = true;
    if (!terminal_.kernelScreen()) {
      terminal_.write(out);
      // A mode change (the alternate screen among them) is followed at once.
      if (out.find("\x1b[?") != std::string::npos) noteAlternateScreen(screen_.altScreen());
    } else if (ownScreen_ && !replayOverflow_) {
      replay_ += out;
      if (replay_.size() > kMaxReplay) {
        replayOverflow_ = true;  // drawn from the emulator at the pop-down
        replay_.clear();
        screen_.setAnswering(true);
      }
    }
  }

  void followResize() {
    if (!resized.exchange(false)) return;
    int rows, columns;
    terminal_.size(rows, columns);
    pty_.resize(rows, columns);
    screen_.resize(rows, columns);
    viewDirty_ = true;
    if (terminal_.kernelScreen()) {
      if (ownScreen_) terminal_.write(screen_.redraw());
      terminal_.invalidate();
    }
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
    if (started_ && !pty_.ended()) {
      ptyIndex = n;
      fds[n++] = {pty_.fd(), static_cast<short>(POLLIN | (pty_.writePending() ? POLLOUT : 0)), 0};
    }
    int apiFirst = n;
    if (api_)
      for (int fd : api_->fds())
        if (n < static_cast<int>(std::size(fds))) fds[n++] = {fd, POLLIN, 0};
    int timeout = !block ? 0 : decoder_.pending() ? kCutTimeoutMs : -1;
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
      if (got > 0)
        addKeys(decoder_.feed(std::string_view(input_.data(), static_cast<size_t>(got))));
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
  std::deque<PendingKey> events_;
  std::deque<std::pair<uint16_t, std::string>> typedWords_;
  uint64_t lastId_ = 0, notedId_ = 0, kernelRuns_ = 0;
  uint64_t ticksDue_ = 0;
  int timerFd_ = -1;
  bool blink_;
  ForegroundScreen& screen_;
  PtyProcess& pty_;
  std::optional<std::vector<KeyEvent>> hotKey_;
  std::string hotKeyName_;
  std::vector<KeyEvent> kernelHotKey_;
  std::map<std::string, std::vector<KeyEvent>> scriptEvents_;  // of the keys' texts met
  ApiServer* api_ = nullptr;
  std::FILE* printer_ = nullptr;
  SerialDevice* com1_ = nullptr;
  std::deque<ApiRequest> apiRequests_;
  bool foregroundWaiting_ = false;
  bool started_ = false;
  std::array<uint16_t, UserTerminal::kCells> view_{};
  bool viewDirty_ = true;
  bool ownScreen_ = false;
  std::string replay_;
  bool replayOverflow_ = false;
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
    host_.foregroundStarted();
    for (;;) {
      host_.showForeground();
      if (pty_.ended() && pty_.exited()) m_.halt(pty_.exitStatus());  // qvrt ends as its shell did
      bool busy = false;
      Registers r;
      r.setAh(0x01);
      if (typedEnhancedKey()) {
        busy = true;
      } else if (m_.interrupt(0x16, r), !r.zero()) {
        r.setAh(0x00);
        m_.interrupt(0x16, r);
        if (auto bytes = host_.typedBytes(r.ax)) {
          pty_.write(*bytes);
        } else {
          screen_.key(r.ax);
        }
        busy = true;
      } else {
        host_.noKeyWaiting();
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
    if (r.zero() || (r.ax & 0xFF) != 0xF0 || !host_.typedWaiting(r.ax)) return false;
    r.setAh(0x10);
    m_.interrupt(0x16, r);
    if (auto bytes = host_.typedBytes(r.ax)) pty_.write(*bytes);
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
    host_.refreshViewIfDirty(m_);  // the call may pop the kernel up over it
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
  if (!isatty(0) || !isatty(1)) {
    error = "standard input and output must be a terminal (use --headless otherwise)";
    return 2;
  }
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
    host.takeView(m);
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
  return status;
}

}  // namespace qv
