// The clock as the date and time functions see it, and the date and time texts
// they and FMT() build.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/expr/expr_state.h"

namespace qv {

struct Kernel;

// The date and time from DOS (functions 0x2A and 0x2C of the virtual PC); a
// kernel without a machine reads k.expr.fixedClock.
ClockReading readClock(Kernel& k);

// (year - 1900) * 10000 + month * 100 + day.
uint32_t dateNumber(uint16_t year, uint8_t month, uint8_t day);

// "MM-DD-YY": the year as year - 1900, less 100 when that passes 99 (and kept
// to two digits from 2100 on).
std::string dateText(uint16_t year, uint8_t month, uint8_t day);

// "HH:MM:SS am" on the 12-hour clock: hour 0 is 12 am, 12 is 12 pm.
std::string timeText(uint8_t hour, uint8_t minute, uint8_t second);

}  // namespace qv
