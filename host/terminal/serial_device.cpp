/*
 * Turns a BIOS serial parameter byte into termios settings and applies them to a host device. The
 * device is opened at the first initialisation and stays open for later ones until destruction.
 * The result joins a fixed transmitter status with the modem lines read from the device.
 */
#include "host/terminal/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

constexpr speed_t kBaud[8] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr uint16_t kTimeOut = 0x8000;
constexpr uint16_t kTransmitterEmpty = 0x6000;  // holding and shift registers empty

}  // namespace

void applyBiosParameters(termios& t, uint8_t params) {
  cfmakeraw(&t);
  // Three bits index eight rates, so the index stays in range. 0xE3 gives 9600 baud, no parity,
  // one stop bit and 8 data bits.
  cfsetispeed(&t, kBaud[params >> 5]);
  cfsetospeed(&t, kBaud[params >> 5]);
  // cfmakeraw has set CS8, so the size bits must be cleared before another size is put in.
  t.c_cflag &= ~(PARENB | PARODD | CSTOPB | CSIZE);
  switch ((params >> 3) & 3) {
    case 1: t.c_cflag |= PARENB | PARODD; break;  // odd
    case 3: t.c_cflag |= PARENB; break;           // even
    default: break;                               // none
  }
  if (params & 0x04) t.c_cflag |= CSTOPB;
  static constexpr tcflag_t kSize[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSize[params & 3] | CLOCAL | CREAD;
}

bool usableSerialDevice(const std::string& path, std::string& why) {
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
  // becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const bool terminal = isatty(fd);
  close(fd);
  if (!terminal) why = "not a terminal device";
  return terminal;
}

SerialDevice::~SerialDevice() {
  if (fd_ >= 0) close(fd_);
}

uint16_t SerialDevice::initialise(uint8_t params) {
  if (fd_ < 0) fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return kTimeOut;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return kTimeOut;
  applyBiosParameters(t, params);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return kTimeOut;
  // Modem status: clear to send, data set ready, carrier detect as the device says.
  int lines = 0;
  uint8_t modem = 0;
  // If the lines cannot be read, the modem bits stay 0 and the call still succeeds.
  if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    if (lines & TIOCM_CTS) modem |= 0x10;
    if (lines & TIOCM_DSR) modem |= 0x20;
    if (lines & TIOCM_RNG) modem |= 0x40;
    if (lines & TIOCM_CAR) modem |= 0x80;
  }
  return kTransmitterEmpty | modem;
}

}  // namespace qv
