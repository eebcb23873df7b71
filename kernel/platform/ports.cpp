#include "kernel/platform/ports.h"

namespace qv {

namespace {
constexpr uint8_t kSpeakerGate = 0x01;  // port 0x61 bit 0: timer channel 2 gate
constexpr uint8_t kSpeakerData = 0x02;  // port 0x61 bit 1: speaker follows channel 2
}  // namespace

uint8_t IoPorts::in(uint16_t port) {
  switch (port) {
    case 0x60: return keyboardData_;
    case 0x61: return port61_;
    case 0x64: return 0x14;  // output buffer empty, self-test passed, keyboard enabled
    case 0x40:
    case 0x41:
    case 0x42: return timerRead(port - 0x40);
    case 0x3D5:
    case 0x3B5: return crt_[crtIndex_ & 0x1F];
    case 0x3D4:
    case 0x3B4: return crtIndex_;
    case 0x3DA:
    case 0x3BA:
      // Status: bit 0 display enable off (horizontal retrace), bit 3 vertical
      // retrace. Successive reads toggle through the four combinations so
      // that a retrace wait always ends.
      retrace_ = static_cast<uint8_t>((retrace_ + 1) & 3);
      return static_cast<uint8_t>(((retrace_ & 1) ? 0x01 : 0) | ((retrace_ & 2) ? 0x08 : 0));
    case 0x3D9: return colourSelect_;
    default: break;
  }
  return 0xFF;
}

void IoPorts::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x60: keyboardData_ = value; return;
    case 0x61: port61_ = value; return;
    case 0x40:
    case 0x41:
    case 0x42: timerWrite(port - 0x40, value); return;
    case 0x43: timerControl(value); return;
    case 0x3D4:
    case 0x3B4: crtIndex_ = value; return;
    case 0x3D5:
    case 0x3B5: crt_[crtIndex_ & 0x1F] = value; return;
    case 0x3D8:
    case 0x3B8: modeSelect_ = value; return;
    case 0x3D9: colourSelect_ = value; return;
    default: other_[port] = value; return;
  }
}

std::optional<uint8_t> IoPorts::lastWrite(uint16_t port) const {
  auto it = other_.find(port);
  if (it == other_.end()) return std::nullopt;
  return it->second;
}

// Control word: bits 7-6 channel (3 = read-back, not supported), bits 5-4
// access (0 latch, 1 low byte, 2 high byte, 3 low then high), bits 3-1 mode.
void IoPorts::timerControl(uint8_t value) {
  unsigned channel = value >> 6;
  if (channel > 2) return;
  if (((value >> 4) & 3) == 0) {
    pit_.latch[channel] = pit_.reload[channel];
    pit_.latched[channel] = true;
    return;
  }
  pit_.mode[channel] = value;
  pit_.highNext[channel] = false;
}

void IoPorts::timerWrite(unsigned channel, uint8_t value) {
  uint16_t& reload = pit_.reload[channel];
  switch ((pit_.mode[channel] >> 4) & 3) {
    case 1: reload = value; break;
    case 2: reload = static_cast<uint16_t>(value << 8); break;
    default:
      if (pit_.highNext[channel]) {
        reload = static_cast<uint16_t>((reload & 0x00FF) | (value << 8));
      } else {
        reload = static_cast<uint16_t>((reload & 0xFF00) | value);
      }
      pit_.highNext[channel] = !pit_.highNext[channel];
      break;
  }
}

// The counters do not run between idle moments; a read gives the reload value.
uint8_t IoPorts::timerRead(unsigned channel) {
  uint16_t v = pit_.latched[channel] ? pit_.latch[channel] : pit_.reload[channel];
  bool high = pit_.highNext[channel];
  unsigned access = (pit_.mode[channel] >> 4) & 3;
  if (access == 3 || access == 0) pit_.highNext[channel] = !high;
  if (high || access == 2) {
    pit_.latched[channel] = false;
    return static_cast<uint8_t>(v >> 8);
  }
  return static_cast<uint8_t>(v & 0xFF);
}

uint32_t IoPorts::speakerFrequency() const {
  if ((port61_ & (kSpeakerGate | kSpeakerData)) != (kSpeakerGate | kSpeakerData)) return 0;
  uint32_t divisor = pit_.reload[2] == 0 ? 65536 : pit_.reload[2];
  return IntervalTimer::kInputClock / divisor;
}

}  // namespace qv
