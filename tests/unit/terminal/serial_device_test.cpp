/*
 * Checks how a BIOS serial parameter byte becomes termios line settings and which status word
 * comes back, using a pseudo-terminal in place of a real port.
 */
#include "host/terminal/serial_device.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qv {
namespace {

TEST(SerialDevice, BiosParametersBecomeLineSettings) {
  struct Case {
    uint8_t params;
    speed_t speed;
    tcflag_t size;
    bool parity, odd, twoStops;
  } cases[] = {
      {0xFE, B9600, CS7, true, false, true},   // 111 11 1 10: 9600, even, 2 stops, 7 bits
      {0x43, B300, CS8, false, false, false},  // 010 00 0 11: 300, none, 1 stop, 8 bits
      {0x08, B110, CS5, true, true, false},    // 000 01 0 00: 110, odd, 5 bits
  };
  for (const auto& c : cases) {
    // Starting from zeros, each flag found set below comes from applyBiosParameters().
    termios t{};
    applyBiosParameters(t, c.params);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << int(c.params);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << int(c.params);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity) << int(c.params);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd) << int(c.params);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << int(c.params);
  }
}

TEST(SerialDevice, InitialisesAHostDevice) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  SerialDevice com1(name);
  // 0xE3 is 111 00 0 11: 9600, no parity, 1 stop bit, 8 bits. Only the high byte, the line status,
  // is compared.
  EXPECT_EQ(com1.initialise(0xE3) & 0xFF00, 0x6000);  // 9600 baud, 8 bits
  termios t{};
  // Line settings belong to the terminal, not to a descriptor, so slave sees what com1 set by
  // name.
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  close(master);
  close(slave);
}

TEST(SerialDevice, AMissingDeviceTimesOut) {
  SerialDevice none("/nonexistent/ttyS9");
  EXPECT_EQ(none.initialise(0xE3), 0x8000);
}

}  // namespace
}  // namespace qv
