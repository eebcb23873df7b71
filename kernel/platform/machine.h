// The virtual PC: 1 MB of memory, the I/O ports, the interrupt vector table
// with handlers written in C++, the BIOS, DOS and the expanded-memory manager,
// and the coroutines that share its one CPU.
//
// Handlers are C++ callables registered at segment:offset addresses of the
// virtual memory; a vector holds such an address, so reading a vector gives
// an address whose preceding bytes are ordinary memory (the kernel keeps its
// signature there), and a handler chains by calling the address it replaced.
//
// Hardware interrupts are delivered only at safe points: whoever runs calls
// `idle` when it waits for a key or a tick, and the host delivers its events
// (keyboard codes, timer ticks) from there, on the waiting side's stack.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/platform/bios_data.h"
#include "kernel/platform/contexts.h"
#include "kernel/platform/memory.h"
#include "kernel/platform/ports.h"
#include "kernel/platform/registers.h"

namespace qv {

class Machine;
class Bios;
class Dos;
class ExpandedMemory;

// A handler gets the registers of the interrupted code; what it leaves in them
// (flags included) is what that code sees after the interrupt returns, except
// the interrupt-enable and trap flags, which the return restores.
using InterruptHandler = std::function<void(Machine&, Registers&)>;

// Runs guest machine code at an address that has no C++ handler (the
// machine-code emulator); returns false when it could not.
using CodeRunner = std::function<bool(Machine&, FarPtr, Registers&)>;

// A DOS process written in C++: the command tail as DOS passes it (" calc").
// Returning ends the process with that exit code, as function 0x4C would.
using ProcessMain = std::function<int(Machine&, std::string_view tail)>;

enum class WaitKind : uint8_t {
  Key,   // waiting for a key (or anything else the host may deliver)
  Tick,  // waiting only for timer ticks (a timed tone)
};

struct DateTime {
  uint16_t year = 1990;
  uint8_t month = 1, day = 1;
  uint8_t hour = 8, minute = 0, second = 0, hundredths = 0;
};

struct MachineOptions {
  bool mono = false;        // monochrome adapter: mode 7, display at B000
  bool ems = true;          // expanded-memory manager on interrupt 0x67
  uint16_t emsPages = 256;  // 16 KB pages the manager has (4 MB)
  DateTime start;           // the clock at tick 0 (the headless host's fixed start)
};

// What the host connects to the machine. The defaults make a silent machine
// whose idle moments are timer ticks.
class HostIo {
 public:
  virtual ~HostIo() = default;
  // The running side waits: deliver events (Machine::keyboardCode, timerTick)
  // or end the run (Machine::halt).
  virtual void idle(Machine& m, WaitKind kind);
  // A program polled for a key without waiting and found none: a host with
  // events in hand may deliver the next one here, as at an idle moment.
  virtual void emptyPoll(Machine& m) { (void)m; }
  // The kernel's program (or prompt command) ended: `failed` when it stopped
  // with an untrapped run-time error or could not be loaded.
  virtual void programEnded(bool failed) { (void)failed; }
  // Bytes written to DOS standard output (code page 437).
  virtual void standardOutput(std::string_view bytes) { (void)bytes; }
  // One byte to printer n (0 = the first); returns the BIOS status byte
  // (0x90 ready, bit 0 time-out).
  virtual uint8_t printer(unsigned n, uint8_t byte);
  // Serial port n initialised with the BIOS parameter byte: line status high,
  // modem status low.
  virtual uint16_t serialInit(unsigned n, uint8_t params);
  virtual void bell() {}
  // The name of the user's key that the host types as the PC's hot key, when
  // it maps another key to it ("F12"); empty for the keypad 5 key itself.
  virtual std::string hotKeyName() const { return {}; }
  // A safe point of a computing kernel (a statement boundary) after the host
  // said events are waiting (Machine::notifyEvents): deliver them here.
  virtual void safePoint(Machine& m) { (void)m; }
};

struct ExecResult {
  int exitCode = 0;
  bool resident = false;  // ended with terminate-and-stay-resident
  uint16_t error = 0;     // DOS error when it could not start (8: not enough memory)
};

// The bits of the attention word.
inline constexpr uint32_t kAttentionHostEvents = 1;  // the host has events to deliver
inline constexpr uint32_t kAttentionKernel = 2;      // the kernel has boundary work

class Machine {
 public:
  explicit Machine(MachineOptions options = {}, HostIo* host = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineOptions& options() const { return options_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  HostIo& host() { return *host_; }
  void setHost(HostIo* host);
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  ExpandedMemory* ems() { return ems_.get(); }  // null without a manager

  // --- I/O ports ---------------------------------------------------------
  IoPorts& ports() { return ports_; }
  uint8_t in(uint16_t port) { return ports_.in(port); }
  void out(uint16_t port, uint8_t value) { ports_.out(port, value); }

  // --- Interrupt vectors and handlers ------------------------------------
  FarPtr vector(uint8_t n) const;
  void setVector(uint8_t n, FarPtr handler);

  // A C++ handler at `at`; replaces one already there. The byte at the entry
  // is an IRET (0xCF); the bytes around it are left as they are.
  void registerHandler(FarPtr at, InterruptHandler handler);
  // A handler at a fresh address of the machine's handler area, with 8 free
  // bytes before its entry.
  FarPtr addHandler(InterruptHandler handler);
  void removeHandler(FarPtr at);
  bool hasHandler(FarPtr at) const;

  // INT n: the handler the vector points at, as a program's INT would reach it.
  void interrupt(uint8_t n, Registers& r);
  // Calls the handler at `at` as if invoked by an interrupt (flags pushed and
  // far call): how a hook chains to the vector it replaced.
  void callHandler(FarPtr at, Registers& r);
  void setCodeRunner(CodeRunner runner) { codeRunner_ = std::move(runner); }

  // --- Time and hardware events ------------------------------------------
  // The running side waits for a key (or for ticks): the host delivers its
  // next events here. Returns after at least one event, or never (halt).
  void idle(WaitKind kind = WaitKind::Key);
  // A poll for a key found none (HostIo::emptyPoll).
  void emptyPoll() { host_->emptyPoll(*this); }
  // A code from the keyboard: port 0x60 holds it while interrupt 0x09 runs.
  // `biosWord` makes the BIOS store that word for the key instead of the one
  // its tables give (keys typed by character or scan code).
  void keyboardCode(uint8_t code, std::optional<uint16_t> biosWord = {});
  // One tick of the 18.2 Hz timer: interrupt 0x08.
  void timerTick();
  uint64_t ticks() const { return ticks_; }
  // The date and time: the start of the options advanced by the ticks.
  DateTime now() const;
  // The `biosWord` of the keyboard code being delivered, for the BIOS.
  std::optional<uint16_t> forcedKeyWord() const { return forcedKeyWord_; }

  // --- Display -------------------------------------------------------------
  // Segment of display memory (B800, or B000 on a monochrome machine) and the
  // linear address of the 80 x 25 cells the monitor shows now.
  uint16_t displaySegment() const;
  uint32_t visibleCells() const;

  // --- Coroutines -------------------------------------------------------------
  Contexts& contexts() { return contexts_; }
  ContextId spawn(std::string name, std::function<void()> body) {
    return contexts_.spawn(std::move(name), std::move(body));
  }
  void switchTo(ContextId target) { contexts_.switchTo(target); }
  ContextId currentContext() const { return contexts_.current(); }
  // The context the host started the foreground in (see run).
  ContextId foregroundContext() const { return foreground_; }

  // Runs `foreground` in a context of its own until the run ends (halt, or
  // the foreground returning); then ends every context. Called by the host.
  // Returns the exit status given to halt (0 when the foreground returned).
  int run(std::function<void()> foreground);

  // Real-time hosts: any thread may say that events (ticks, keys) wait; the
  // next safe point of the running side lets the host deliver them. They set
  // their bit of the attention word, which the interpreter tests at every
  // statement boundary together with its own bit (work of the kernel's own:
  // temporaries, requests, pending events); the headless host never sets it.
  void notifyEvents() { attention_.fetch_or(kAttentionHostEvents, std::memory_order_release); }
  bool eventsWaiting() const {
    return attention_.load(std::memory_order_relaxed) & kAttentionHostEvents;
  }
  std::atomic<uint32_t>& attention() { return attention_; }
  void safePoint() {
    if (eventsWaiting() && (attention_.fetch_and(~kAttentionHostEvents, std::memory_order_acquire) &
                            kAttentionHostEvents))
      host_->safePoint(*this);
  }
  // Ends the run with an exit status (the first one given counts); never
  // returns: the calling context unwinds with ContextUnwind, the host
  // context included.
  [[noreturn]] void halt(int status);
  bool halted() const { return halted_; }
  int exitStatus() const { return exitStatus_; }

  // --- DOS processes (details in dos.h) -----------------------------------
  // Starts a process in a new context and waits until it terminates or stays
  // resident (DOS EXEC). A primary process ends the whole run when it
  // terminates (at once, or later from residency) with its exit code.
  ExecResult exec(const ProcessMain& main, std::string_view tail, bool primary = false);

 private:
  friend class Bios;
  friend class Dos;
  void deliverInterrupt(FarPtr at, Registers& r);

  MachineOptions options_;
  Memory memory_;
  IoPorts ports_;
  HostIo defaultHost_;
  HostIo* host_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<ExpandedMemory> ems_;
  std::map<uint32_t, InterruptHandler> handlers_;  // by linear address
  uint16_t nextHandlerOffset_ = 0x0010;
  CodeRunner codeRunner_;
  uint64_t ticks_ = 0;
  std::optional<uint16_t> forcedKeyWord_;
  Contexts contexts_;
  ContextId foreground_ = kHostContext;
  std::atomic<uint32_t> attention_{0};
  bool halted_ = false;
  int exitStatus_ = 0;
};

}  // namespace qv
