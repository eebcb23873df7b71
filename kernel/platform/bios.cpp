// The BIOS's set-up and its small services: equipment (0x11), memory size
// (0x12), disk (0x13), serial (0x14), printer (0x17) and the timer tick (0x08).
#include "kernel/platform/bios.h"

#include "kernel/platform/machine.h"

namespace qv {

namespace {

// Equipment word: bit 0 diskette drives present, bits 4-5 initial video
// (2 = 80 x 25 colour, 3 = monochrome), bits 9-11 serial ports (2), bits 14-15
// printers (1).
constexpr uint16_t kEquipmentColour = 0x4421;
constexpr uint16_t kEquipmentMono = 0x4431;

FarPtr biosEntry(uint16_t offset) {
  return {layout::kBiosSegment, offset};
}

}  // namespace

void Bios::install() {
  Memory& mem = m_.memory();
  auto put16 = [&](uint16_t off, uint16_t v) { mem.write16(bda::kSegment, off, v); };
  auto put8 = [&](uint16_t off, uint8_t v) { mem.write8(bda::kSegment, off, v); };
  bool mono = m_.options().mono;
  put16(bda::kComPorts, 0x3F8);
  put16(bda::kComPorts + 2, 0x2F8);
  put16(bda::kLptPorts, 0x378);
  put16(bda::kEquipment, mono ? kEquipmentMono : kEquipmentColour);
  put16(bda::kMemorySizeKb, 640);
  put16(bda::kKeyBufferHead, bda::kKeyBufferDefault);
  put16(bda::kKeyBufferTail, bda::kKeyBufferDefault);
  put16(bda::kKeyBufferStart, bda::kKeyBufferDefault);
  put16(bda::kKeyBufferEnd, bda::kKeyBufferDefault + 32);
  put8(bda::kPrinterTimeout, 20);
  // The clock at start-up: ticks since midnight of the start time.
  const DateTime& s = m_.options().start;
  uint64_t seconds = (s.hour * 60ull + s.minute) * 60ull + s.second;
  mem.write32(Memory::linear(bda::kSegment, bda::kTickCount),
              static_cast<uint32_t>(seconds * 1193180ull / 65536ull));

  struct Service {
    uint8_t vector;
    uint16_t offset;
    void (Bios::*fn)(Registers&);
  };
  static constexpr Service kServices[] = {
      {0x08, 0xFEA5, &Bios::timerInterrupt}, {0x09, 0xE987, &Bios::keyboardInterrupt},
      {0x10, 0xF065, &Bios::video},          {0x14, 0xE739, &Bios::serial},
      {0x16, 0xE82E, &Bios::keyboard},       {0x17, 0xEFD2, &Bios::printer},
  };
  for (const Service& s2 : kServices) {
    auto fn = s2.fn;
    m_.registerHandler(biosEntry(s2.offset),
                       [this, fn](Machine&, Registers& r) { (this->*fn)(r); });
    m_.setVector(s2.vector, biosEntry(s2.offset));
  }
  m_.registerHandler(biosEntry(0xF84D), [](Machine& m, Registers& r) {
    r.ax = m.memory().read16(bda::kSegment, bda::kEquipment);
  });
  m_.setVector(0x11, biosEntry(0xF84D));
  m_.registerHandler(biosEntry(0xF841), [](Machine& m, Registers& r) {
    r.ax = m.memory().read16(bda::kSegment, bda::kMemorySizeKb);
  });
  m_.setVector(0x12, biosEntry(0xF841));
  // Disk services: the drives are host directories, so there is no disk to
  // reach through the BIOS; every function reports an invalid command.
  m_.registerHandler(biosEntry(0xEC59), [](Machine&, Registers& r) {
    r.setAh(0x01);
    r.setCarry(true);
  });
  m_.setVector(0x13, biosEntry(0xEC59));
  // 0x1B (Ctrl-Break) and 0x1C (user tick) stay at the empty handler.

  setMode(mono ? 7 : 3);
}

// AH = 0x00: print AL on printer DX; 0x01 initialise; 0x02 status. Status in AH.
void Bios::printer(Registers& r) {
  unsigned n = r.dx;
  switch (r.ah()) {
    case 0x00: r.setAh(m_.host().printer(n, r.al())); break;
    case 0x01:
    case 0x02: r.setAh(n == 0 ? 0x90 : 0x01); break;
    default: break;
  }
}

// AH = 0x00: initialise port DX with the parameter byte AL; AH = line status,
// AL = modem status. 0x03: status only.
void Bios::serial(Registers& r) {
  switch (r.ah()) {
    case 0x00: r.ax = m_.host().serialInit(r.dx, r.al()); break;
    case 0x03: r.ax = r.dx < 2 ? 0x6000 : 0x8000; break;
    default: break;
  }
}

// The tick: count 0040:006C (wrapping at midnight into 0040:0070), then the
// user tick interrupt 0x1C.
void Bios::timerInterrupt(Registers& r) {
  Memory& mem = m_.memory();
  uint32_t at = Memory::linear(bda::kSegment, bda::kTickCount);
  uint32_t ticks = mem.read32(at) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    mem.write8(bda::kSegment, bda::kMidnight, 1);
  }
  mem.write32(at, ticks);
  m_.interrupt(0x1C, r);
}

}  // namespace qv
