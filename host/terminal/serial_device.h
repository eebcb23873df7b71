// A PC serial port on a host device (--com1 DEVICE): the BIOS initialisation
// parameters applied to the device's line settings.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

namespace qv {

// The line settings of a BIOS parameter byte, in raw mode.
void applyBiosParameters(termios& t, uint8_t params);

// Whether `path` is a terminal device that opens for reading and writing;
// the reason in `why` when it is not.
bool usableSerialDevice(const std::string& path, std::string& why);

class SerialDevice {
 public:
  explicit SerialDevice(std::string path) : path_(std::move(path)) {}
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // BIOS function 0x00 with parameter byte `params` (baud in bits 7-5,
  // parity 4-3, stop bits 2, data bits 1-0): line status high, modem status
  // low; 0x8000 (time-out) when the device cannot be opened or set.
  uint16_t initialise(uint8_t params);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace qv
