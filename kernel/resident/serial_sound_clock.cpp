// SERIAL, SOUND and OUT, the speaker on timer channel 2 and port 0x61, and the
// DOS clock read into the date and time fields.
#include "kernel/resident/serial_sound_clock.h"

#include "kernel/core/control_flow.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/dos/dos_services.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kTimerChannel2Port = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t kSpeakerGate = 0x01;
constexpr uint8_t kSpeakerData = 0x02;
constexpr uint32_t kTimerClock = 1193180;
constexpr uint16_t kLowestTone = 21;
constexpr uint16_t kHighestTone = 32767;

uint8_t portIn(Kernel& k, uint16_t port) {
  return k.machine ? k.machine->in(port) : 0;
}
void portOut(Kernel& k, uint16_t port, uint8_t value) {
  if (k.machine) k.machine->out(port, value);
}

bool invalid(Kernel& k) {
  return fail(k, err::kInvalidOperation);
}

void waitTick(Kernel& k) {
  k.machine->idle(WaitKind::Tick);
}

}  // namespace

void toneOn(Kernel& k) {
  const uint16_t frequency = k.services.toneFrequency;
  if (frequency == 0) {
    speakerOff(k);
    return;
  }
  const auto divisor = static_cast<uint16_t>(kTimerClock / frequency);
  portOut(k, kTimerControlPort, kChannel2SquareWave);
  portOut(k, kTimerChannel2Port, divisor & 0xFF);
  portOut(k, kTimerChannel2Port, divisor >> 8);
  portOut(k, kSpeakerPort, portIn(k, kSpeakerPort) | kSpeakerGate | kSpeakerData);
}

void speakerOff(Kernel& k) {
  portOut(k, kSpeakerPort, portIn(k, kSpeakerPort) & ~kSpeakerData);
}

// port, baud, parity text, data bits, stop bits: the BIOS parameter byte, and
// the line and modem status into the DOS error word.
void opSerial(Kernel& k) {
  uint16_t stopBits = 0, dataBits = 0, baud = 0, port = 0;
  uint8_t params = 0;
  if (!popCount(k, stopBits)) return;
  if (stopBits == 2)
    params |= 0x04;
  else if (stopBits != 1)
    return (void)invalid(k);
  if (!popCount(k, dataBits)) return;
  if (dataBits == 7)
    params |= 0x02;
  else if (dataBits == 8)
    params |= 0x03;
  else
    return (void)invalid(k);
  if (!popString(k)) return;
  const char parity = k.opA.stringLength ? static_cast<char>(*dataAt(k, k.opA.stringAddress)) : 0;
  switch (parity) {
    case 'E':
    case 'e': params |= 0x18; break;
    case 'O':
    case 'o': params |= 0x08; break;
    case 'N':
    case 'n': break;
    default: return (void)invalid(k);
  }
  if (!popCount(k, baud)) return;
  static constexpr uint16_t kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  int rate = 0;
  while (rate < 8 && kRates[rate] != baud) ++rate;
  if (rate == 8) return (void)invalid(k);
  params = static_cast<uint8_t>(params | (rate << 5));
  if (!popCount(k, port)) return;
  if (port != 1 && port != 2) return (void)invalid(k);
  if (!k.machine) return;
  Registers r;
  r.ax = params;
  r.dx = static_cast<uint16_t>(port - 1);
  k.machine->interrupt(0x14, r);
  k.dos.errorWord = r.ax;
}

// frequency, duration in ticks. A timed tone starts at a tick boundary and
// lasts its full duration, whatever the break and pop-down requests do.
void opSound(Kernel& k) {
  uint16_t duration = 0, frequency = 0;
  if (!popCount(k, duration) || !popCount(k, frequency)) return;
  k.services.toneFrequency = frequency;
  if (frequency == 0) {
    toneOn(k);
    return;
  }
  if (frequency < kLowestTone || frequency > kHighestTone) return;
  if (duration == 0 || !k.machine) {
    toneOn(k);
    return;
  }
  volatile uint16_t& countdown = k.resident.tickCountdown;
  countdown = 1;
  while (countdown != 0) waitTick(k);
  countdown = duration;
  toneOn(k);
  while (countdown != 0) {
    if (k.errorCode != 0) break;
    honourRequests(k);
    if (countdown != 0) waitTick(k);
  }
  k.services.toneFrequency = 0;
  toneOn(k);
}

void opOut(Kernel& k) {
  uint16_t value = 0, port = 0;
  if (!popCount(k, value)) return;
  if (value > 0xFF) return (void)invalid(k);
  if (popCount(k, port)) portOut(k, port, static_cast<uint8_t>(value));
}

}  // namespace qv
