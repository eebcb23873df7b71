// The I/O port space of the virtual PC and its devices: keyboard controller
// (0x60, 0x64), speaker control (0x61), interval timer (0x40-0x43), CRT
// controller and status (0x3B4/0x3B5/0x3BA, 0x3D4/0x3D5/0x3DA) and the
// colour-select register (0x3D9). Unknown ports read 0xFF; writes to them are
// kept so a test can see them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace qv {

// Programmable interval timer: channel 2 drives the speaker.
struct IntervalTimer {
  static constexpr uint32_t kInputClock = 1193180;
  std::array<uint16_t, 3> reload{};  // counter reload values (0 = 65536)
  std::array<uint8_t, 3> mode{};     // the control words last written
  std::array<bool, 3> highNext{};    // low/high byte toggle for access mode 3
  std::array<uint16_t, 3> latch{};
  std::array<bool, 3> latched{};
};

class IoPorts {
 public:
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // Keyboard controller: the code the next read of port 0x60 returns.
  void setKeyboardData(uint8_t code) { keyboardData_ = code; }
  uint8_t keyboardData() const { return keyboardData_; }

  // Speaker: the tone that sounds now, 0 when silent (gate and data bits of
  // port 0x61 both set and channel 2 loaded).
  uint32_t speakerFrequency() const;
  uint8_t speakerControl() const { return port61_; }
  const IntervalTimer& timer() const { return pit_; }

  uint8_t colourSelect() const { return colourSelect_; }
  uint8_t crtRegister(uint8_t index) const { return crt_[index & 0x1F]; }

  // The last byte written to a port without a device.
  std::optional<uint8_t> lastWrite(uint16_t port) const;

 private:
  uint8_t timerRead(unsigned channel);
  void timerWrite(unsigned channel, uint8_t value);
  void timerControl(uint8_t value);

  uint8_t keyboardData_ = 0;
  uint8_t port61_ = 0;
  IntervalTimer pit_;
  uint8_t colourSelect_ = 0;
  uint8_t modeSelect_ = 0;
  uint8_t crtIndex_ = 0;
  std::array<uint8_t, 32> crt_{};
  uint8_t retrace_ = 0;
  std::map<uint16_t, uint8_t> other_;
};

}  // namespace qv
