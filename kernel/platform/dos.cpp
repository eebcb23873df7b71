// The DOS interrupt 0x21 dispatcher and the small services: console output
// and input, version, date and time, vectors, the inside-DOS byte, PSP, DTA,
// Ctrl-Break checking, and the critical-error path through interrupt 0x24.
#include "kernel/platform/dos.h"

#include <algorithm>
#include <string_view>

#include "kernel/platform/bios.h"
#include "kernel/platform/dos_process.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

constexpr uint16_t kInDosOffset = 0x0101;      // the byte before it is the critical-error flag
constexpr uint16_t kRootPspParagraphs = 0x40;  // the command interpreter's own block
constexpr uint16_t kInvalidFunction = 1;
// Printer status bits: time-out, I/O error, out of paper.
constexpr uint8_t kPrinterFailed = 0x01 | 0x08 | 0x20;

FarPtr dosEntry(uint16_t offset) {
  return {layout::kDosSegment, offset};
}

// Day of the week, 0 = Sunday (1 January 1980 was a Tuesday).
uint8_t weekday(const DateTime& d) {
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long days = 0;
  for (int y = 1980; y < d.year; ++y)
    days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
  days += kBefore[d.month - 1] + d.day - 1;
  bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
  if (leap && d.month > 2) ++days;
  return static_cast<uint8_t>((days + 2) % 7);
}

}  // namespace

Dos::Dos(Machine& m) : m_(m) {}
Dos::~Dos() = default;

void Dos::install() {
  auto put = [&](uint8_t vector, uint16_t offset, InterruptHandler h) {
    m_.registerHandler(dosEntry(offset), std::move(h));
    m_.setVector(vector, dosEntry(offset));
  };
  put(0x21, 0x0010, [](Machine& m, Registers& r) { m.dos().service(r); });
  put(0x20, 0x0020, [](Machine& m, Registers&) { m.dos().terminate(0); });
  put(0x22, 0x0030, [](Machine&, Registers&) {});
  put(0x23, 0x0040, [](Machine&, Registers&) {});
  // The default critical-error handler answers Fail: there is nobody to ask.
  put(0x24, 0x0050,
      [](Machine&, Registers& r) { r.setAl(static_cast<uint8_t>(CriticalAnswer::Fail)); });
  put(0x28, 0x0060, [](Machine&, Registers&) {});

  uint32_t arena = Memory::linear(layout::kArenaStart, 0);
  m_.memory().write8(arena, 'Z');
  m_.memory().write16(arena + 1, 0);
  m_.memory().write16(arena + 3, layout::kArenaEnd - layout::kArenaStart - 1);
  uint16_t largest = 0;
  psp_ = allocate(kRootPspParagraphs, 0, largest);
  buildPsp(psp_, psp_, static_cast<uint16_t>(psp_ + kRootPspParagraphs), "");
  dta_ = FarPtr{psp_, 0x80};
}

FarPtr Dos::inDosAddress() const {
  return dosEntry(kInDosOffset);
}
uint8_t Dos::inDos() const {
  return m_.memory().read8(Memory::linear(inDosAddress()));
}
void Dos::setInDos(uint8_t v) {
  m_.memory().write8(Memory::linear(inDosAddress()), v);
}

void Dos::standardOutput(std::string_view bytes) {
  m_.host().standardOutput(bytes);
}

void Dos::service(Registers& r) {
  // The inside-DOS byte counts while a function runs; a function that leaves
  // through termination or stays resident takes its count down itself.
  struct InDos {
    Dos& dos;
    bool held = true;
    explicit InDos(Dos& d) : dos(d) { dos.setInDos(static_cast<uint8_t>(dos.inDos() + 1)); }
    void release() {
      if (held) dos.setInDos(static_cast<uint8_t>(dos.inDos() - 1));
      held = false;
    }
    ~InDos() { release(); }
  } inDos(*this);
  switch (r.ah()) {
    case 0x00: inDos.release(); terminate(0);
    case 0x4C: inDos.release(); terminate(r.al());
    case 0x31:
      inDos.release();
      stayResident(r.dx, r.al());
      return;
    default: break;
  }
  if (serviceOwn(r)) return;
  if (fileCall(r)) return;
  r.ax = kInvalidFunction;
  r.setCarry(true);
}

uint16_t Dos::readConsoleKey() {
  for (;;) {
    Registers k;
    k.setAh(0x01);
    m_.interrupt(0x16, k);
    if (!k.zero()) {
      k.setAh(0x00);
      m_.interrupt(0x16, k);
      return k.ax;
    }
    Registers idle;
    m_.interrupt(0x28, idle);
    m_.idle(WaitKind::Key);
  }
}

bool Dos::serviceOwn(Registers& r) {
  Memory& mem = m_.memory();
  switch (r.ah()) {
    case 0x01: {
      auto c = static_cast<uint8_t>(readConsoleKey() & 0xFF);
      char ch = static_cast<char>(c);
      standardOutput(std::string_view(&ch, 1));
      r.setAl(c);
      return true;
    }
    case 0x02: {
      char c = static_cast<char>(r.dl());
      standardOutput(std::string_view(&c, 1));
      r.setAl(r.dl());
      return true;
    }
    case 0x06:
      if (r.dl() != 0xFF) {
        char c = static_cast<char>(r.dl());
        standardOutput(std::string_view(&c, 1));
        return true;
      } else {
        Registers k;
        k.setAh(0x01);
        m_.interrupt(0x16, k);
        r.setZero(k.zero());
        if (!k.zero()) {
          k.setAh(0x00);
          m_.interrupt(0x16, k);
          r.setAl(k.al());
        } else {
          r.setAl(0);
        }
      }
      return true;
    case 0x07:
    case 0x08: r.setAl(static_cast<uint8_t>(readConsoleKey() & 0xFF)); return true;
    case 0x09: {
      // The text up to '$' (at most 0xFFFF bytes), read in runs that end
      // where the offset wraps at 64 KB or the address at 1 MB.
      std::string text;
      uint16_t off = r.dx;
      while (text.size() < 0xFFFF) {
        const uint32_t at = Memory::linear(r.ds, off);
        const size_t run = std::min(
            {size_t{0x10000} - off, size_t{Memory::kSize} - at, size_t{0xFFFF} - text.size()});
        const char* from = reinterpret_cast<const char*>(mem.data()) + at;
        const size_t n = std::string_view(from, run).find('$');
        text.append(from, std::min(n, run));
        if (n != std::string_view::npos) break;
        off = static_cast<uint16_t>(off + run);
      }
      standardOutput(text);
      r.setAl('$');
      return true;
    }
    case 0x0B: {
      Registers k;
      k.setAh(0x01);
      m_.interrupt(0x16, k);
      r.setAl(k.zero() ? 0x00 : 0xFF);
      return true;
    }
    case 0x1A: dta_ = FarPtr{r.ds, r.dx}; return true;
    case 0x25: m_.setVector(r.al(), FarPtr{r.ds, r.dx}); return true;
    case 0x2A: {
      DateTime d = m_.now();
      r.cx = d.year;
      r.setDh(d.month);
      r.setDl(d.day);
      r.setAl(weekday(d));
      return true;
    }
    case 0x2B:
    case 0x2D: r.setAl(0xFF); return true;  // the clock is the host's: not settable
    case 0x2C: {
      DateTime d = m_.now();
      r.setCh(d.hour);
      r.setCl(d.minute);
      r.setDh(d.second);
      r.setDl(d.hundredths);
      return true;
    }
    case 0x2F:
      r.es = dta_.segment;
      r.bx = dta_.offset;
      return true;
    case 0x30:
      r.ax = static_cast<uint16_t>((kMinor << 8) | kMajor);
      r.bx = 0xFF00;
      r.cx = 0;
      return true;
    case 0x33:
      switch (r.al()) {
        case 0x00: r.setDl(breakCheck_ ? 1 : 0); break;
        case 0x01: breakCheck_ = (r.dl() & 1) != 0; break;
        case 0x02: {
          bool old = breakCheck_;
          breakCheck_ = (r.dl() & 1) != 0;
          r.setDl(old ? 1 : 0);
          break;
        }
        case 0x05: r.setDl(3); break;  // booted from C:
        case 0x06:
          r.bx = static_cast<uint16_t>((kMinor << 8) | kMajor);
          r.dx = 0;
          break;
        default: r.setAl(0xFF); break;
      }
      return true;
    case 0x34: {
      FarPtr p = inDosAddress();
      r.es = p.segment;
      r.bx = p.offset;
      return true;
    }
    case 0x35: {
      FarPtr v = m_.vector(r.al());
      r.es = v.segment;
      r.bx = v.offset;
      return true;
    }
    case 0x48:
    case 0x49:
    case 0x4A: memoryCall(r); return true;
    case 0x4D: r.ax = static_cast<uint16_t>((lastExitType_ << 8) | lastExit_); return true;
    case 0x50: psp_ = r.bx; return true;
    case 0x51:
    case 0x62: r.bx = psp_; return true;
    default: return false;
  }
}

CriticalAnswer Dos::criticalError(uint8_t errorCode, uint8_t info, uint8_t drive) {
  // The handler runs with the critical-error flag set and the inside-DOS
  // count cleared, as DOS calls it.
  Memory& mem = m_.memory();
  uint32_t flag = Memory::linear(inDosAddress()) - 1;
  uint8_t savedInDos = inDos();
  mem.write8(flag, 1);
  setInDos(0);
  Registers r;
  r.ax = static_cast<uint16_t>((info << 8) | drive);
  r.di = errorCode;
  m_.interrupt(0x24, r);
  mem.write8(flag, 0);
  setInDos(savedInDos);
  return static_cast<CriticalAnswer>(r.al() & 3);
}

void Dos::setFileSystem(DosFileSystem* fs) {
  fs_ = fs;
  fileState_.reset();
  if (fs == nullptr) return;
  fileState_ = std::make_unique<DosFileState>(fs->defaultDrive());
  fileState_->standardOutput = [this](const uint8_t* bytes, size_t count) {
    standardOutput(std::string_view(reinterpret_cast<const char*>(bytes), count));
  };
  // The printer devices print on printer 0 through the BIOS (interrupt 0x17,
  // so a hook sees every byte); a time-out, an I/O error or no paper ends the
  // write short.
  fileState_->printerOutput = [this](const uint8_t* bytes, size_t count) {
    size_t done = 0;
    for (; done < count; ++done) {
      Registers r;
      r.setAh(0x00);
      r.setAl(bytes[done]);
      r.dx = 0;
      m_.interrupt(0x17, r);
      if (r.ah() & kPrinterFailed) break;
    }
    return done;
  };
}

bool Dos::fileCall(Registers& r) {
  if (fs_ == nullptr) return false;
  DosFileCallEnv env{m_.memory(), *fs_, *fileState_, dta_, psp_, {}, false};
  env.criticalError = [this](uint8_t code, uint8_t drive, uint8_t flags) {
    return criticalError(code, flags, drive);
  };
  if (!handleDosFileCall(env, r)) return false;
  if (env.abortRequested) {
    // Abort ends the program that made the call (termination type 2); the
    // inside-DOS count comes down as the call unwinds.
    terminate(0, 2);
  }
  return true;
}

}  // namespace qv
