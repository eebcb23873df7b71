#include "kernel/platform/machine.h"

#include "kernel/platform/bios.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/ems.h"

namespace qv {

namespace {
constexpr uint8_t kIret = 0xCF;
constexpr uint16_t kHandlerSpacing = 16;  // 8 free bytes before each entry, 8 after
}  // namespace

void HostIo::idle(Machine& m, WaitKind) {
  m.timerTick();
}

uint8_t HostIo::printer(unsigned, uint8_t) {
  return 0x01;
}  // nothing attached: time-out

uint16_t HostIo::serialInit(unsigned n, uint8_t) {
  // Two ports with nothing connected: transmitter empty, no modem signals.
  return n < 2 ? 0x6000 : 0x8000;
}

Machine::Machine(MachineOptions options, HostIo* host)
    : options_(options),
      host_(host != nullptr ? host : &defaultHost_),
      bios_(std::make_unique<Bios>(*this)),
      dos_(std::make_unique<Dos>(*this)) {
  // Every vector starts at an empty handler, as the BIOS leaves unused ones.
  FarPtr none{layout::kBiosSegment, 0xFF53};
  registerHandler(none, [](Machine&, Registers&) {});
  for (int n = 0; n < 256; ++n) setVector(static_cast<uint8_t>(n), none);
  bios_->install();
  dos_->install();
  if (options_.ems) {
    ems_ = std::make_unique<ExpandedMemory>(memory_, layout::kEmsFrame, options_.emsPages);
    // The driver's device header: its name at offset 0x0A of the handler's segment.
    constexpr uint16_t kSeg = layout::kEmsSegment;
    memory_.copyIn(Memory::linear(kSeg, 0x0A), "EMMXXXX0", 8);
    FarPtr entry{kSeg, 0x0020};
    registerHandler(entry, [](Machine& m, Registers& r) { m.ems()->service(r); });
    setVector(0x67, entry);
  }
}

Machine::~Machine() {
  // Contexts first: their stacks may still refer to the machine's parts.
  if (contexts_.current() == kHostContext) contexts_.haltAll();
}

void Machine::setHost(HostIo* host) {
  host_ = host != nullptr ? host : &defaultHost_;
}

FarPtr Machine::vector(uint8_t n) const {
  return {memory_.read16(n * 4u + 2), memory_.read16(n * 4u)};
}

void Machine::setVector(uint8_t n, FarPtr handler) {
  memory_.write16(n * 4u, handler.offset);
  memory_.write16(n * 4u + 2, handler.segment);
}

void Machine::registerHandler(FarPtr at, InterruptHandler handler) {
  uint32_t linear = Memory::linear(at);
  memory_.write8(linear, kIret);
  handlers_[linear] = std::move(handler);
}

FarPtr Machine::addHandler(InterruptHandler handler) {
  FarPtr at{layout::kHandlerSegment, static_cast<uint16_t>(nextHandlerOffset_ + 8)};
  nextHandlerOffset_ = static_cast<uint16_t>(nextHandlerOffset_ + kHandlerSpacing);
  registerHandler(at, std::move(handler));
  return at;
}

void Machine::removeHandler(FarPtr at) {
  handlers_.erase(Memory::linear(at));
}

bool Machine::hasHandler(FarPtr at) const {
  return handlers_.count(Memory::linear(at)) != 0;
}

void Machine::interrupt(uint8_t n, Registers& r) {
  callHandler(vector(n), r);
}

// INT and IRET around the handler: interrupts and tracing are off while it
// runs, and the caller's interrupt and trap flags come back afterwards; every
// other flag is the handler's result (BIOS and DOS return status in them).
void Machine::callHandler(FarPtr at, Registers& r) {
  constexpr uint16_t kKept = Registers::kInterrupt | 0x0100;  // IF and TF
  uint16_t saved = r.flags;
  r.flags = static_cast<uint16_t>(r.flags & ~kKept);
  deliverInterrupt(at, r);
  r.flags = static_cast<uint16_t>((r.flags & ~kKept) | (saved & kKept));
}

void Machine::deliverInterrupt(FarPtr at, Registers& r) {
  auto it = handlers_.find(Memory::linear(at));
  if (it != handlers_.end()) {
    // A copy: the handler may replace itself while it runs.
    InterruptHandler h = it->second;
    h(*this, r);
    return;
  }
  if (codeRunner_ && codeRunner_(*this, at, r)) return;
  // No code there: behaves as an IRET.
}

void Machine::idle(WaitKind kind) {
  host_->idle(*this, kind);
}

void Machine::keyboardCode(uint8_t code, std::optional<uint16_t> biosWord) {
  ports_.setKeyboardData(code);
  forcedKeyWord_ = biosWord;
  Registers r;
  interrupt(0x09, r);
  forcedKeyWord_.reset();
}

void Machine::timerTick() {
  ++ticks_;
  Registers r;
  interrupt(0x08, r);
}

DateTime Machine::now() const {
  static constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const DateTime& s = options_.start;
  // Hundredths since the start day's midnight: a tick is 65536 / 1193180 s.
  uint64_t startCs = ((s.hour * 60ull + s.minute) * 60ull + s.second) * 100ull + s.hundredths;
  uint64_t cs = startCs + ticks_ * 6553600ull / 1193180ull;
  uint64_t days = cs / 8640000ull;
  cs %= 8640000ull;
  DateTime d = s;
  for (; days > 0; --days) {
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    uint8_t inMonth = static_cast<uint8_t>(kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0));
    if (++d.day > inMonth) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  d.hundredths = static_cast<uint8_t>(cs % 100);
  d.second = static_cast<uint8_t>(cs / 100 % 60);
  d.minute = static_cast<uint8_t>(cs / 6000 % 60);
  d.hour = static_cast<uint8_t>(cs / 360000);
  return d;
}

uint16_t Machine::displaySegment() const {
  return options_.mono ? layout::kMonoDisplay : layout::kColourDisplay;
}

uint32_t Machine::visibleCells() const {
  uint16_t pageOffset = memory_.read16(bda::kSegment, bda::kPageOffset);
  return Memory::linear(displaySegment(), options_.mono ? 0 : pageOffset);
}

int Machine::run(std::function<void()> foreground) {
  foreground_ = spawn("foreground", [this, fg = std::move(foreground)] {
    // However it ends, the end of the foreground is the end of the run.
    contexts_.setSuccessor(kHostContext);
    try {
      fg();
    } catch (const ContextUnwind& u) {
      // A restart that no command interpreter took: the machine has nothing to run.
      if (!u.restart) throw;
    }
  });
  switchTo(foreground_);
  contexts_.haltAll();
  if (auto failure = contexts_.takeFailure()) std::rethrow_exception(failure);
  return exitStatus_;
}

void Machine::halt(int status) {
  if (!halted_) {
    halted_ = true;
    exitStatus_ = status;
  }
  contexts_.beginHalt();
  throw ContextUnwind{};
}

ExecResult Machine::exec(const ProcessMain& main, std::string_view tail, bool primary) {
  return dos_->exec(main, tail, primary);
}

}  // namespace qv
