// dateNumber, dateText, timeNumber and timeText.
#include "kernel/expr/date_time.h"

#include <cstdio>

#include "kernel/core/dispatch.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/platform/registers.h"

namespace qv {

ClockReading readClock(Kernel& k) {
  if (!k.machine) return k.expr.fixedClock;
  ClockReading c;
  Registers r;
  r.ax = 0x2A00;  // get date: CX year, DH month, DL day
  k.machine->interrupt(0x21, r);
  c.year = r.cx;
  c.month = r.dh();
  c.day = r.dl();
  // Clears what the date call returned, so the time call starts from fresh registers.
  r = Registers{};
  r.ax = 0x2C00;  // get time: CH hour, CL minute, DH second
  k.machine->interrupt(0x21, r);
  c.hour = r.ch();
  c.minute = r.cl();
  c.second = r.dh();
  return c;
}

uint32_t dateNumber(uint16_t year, uint8_t month, uint8_t day) {
  // 7 March 1995 gives 950307; from 2000 on the number has seven digits, as 2 January 2000 gives
  // 1000102. Later dates therefore always compare greater.
  return static_cast<uint32_t>((year - 1900) * 10000 + month * 100 + day);
}

std::string dateText(uint16_t year, uint8_t month, uint8_t day) {
  int yy = year - 1900;
  if (yy > 99) yy -= 100;
  // Only years before 1900 or from 2100 on get here: 2100 arrives as 100 and becomes 00, while
  // 1899 arrives as -1 and becomes 99. Adding 100 before the second remainder keeps the result
  // from being negative.
  if (yy > 99 || yy < 0) yy = ((yy % 100) + 100) % 100;
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02d", month % 100u, day % 100u, yy);
  return text;
}

std::string timeText(uint8_t hour, uint8_t minute, uint8_t second) {
  const char* half = hour < 12 ? "am" : "pm";
  unsigned h = hour % 12;
  if (h == 0) h = 12;
  char text[16];
  // The remainders hold each field to two digits, so the text is always 11 characters and fits the
  // buffer.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u %s", h, minute % 100u, second % 100u, half);
  return text;
}

void opDateNumber(Kernel& k) {
  const ClockReading c = readClock(k);
  pushUnsignedLong(k, dateNumber(c.year, c.month, c.day));
}

void opDateText(Kernel& k) {
  const ClockReading c = readClock(k);
  pushText(k, dateText(c.year, c.month, c.day));
}

// Seconds since midnight; fractions of a second are ignored.
void opTimeNumber(Kernel& k) {
  const ClockReading c = readClock(k);
  // The unsigned factors keep the sum out of 16 bits, which 23:59:59 (86399) would overflow.
  pushUnsignedLong(k, c.hour * 3600u + c.minute * 60u + c.second);
}

void opTimeText(Kernel& k) {
  const ClockReading c = readClock(k);
  pushText(k, timeText(c.hour, c.minute, c.second));
}

}  // namespace qv
