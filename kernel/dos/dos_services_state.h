// The state of the kernel's system services: the DOS layer's open-file table,
// directory search and date and time fields, the tone of the speaker, and the
// limits of machine code. One instance lives in the Kernel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/core/machine_code.h"

namespace qv {

// Error word values of the kernel's own.
namespace doserr {
inline constexpr uint16_t kTableFull = 4;       // the open-file table holds 20 handles
inline constexpr uint16_t kNotInTable = 6;      // a handle the table does not hold
inline constexpr uint16_t kBadImage = 11;       // a variable image this kernel refuses
inline constexpr uint16_t kShortImage = 13;     // a variable image cut short
inline constexpr uint16_t kInvalidDrive = 15;   // no such drive
inline constexpr uint16_t kShortWrite = 65535;  // fewer bytes written than asked
}  // namespace doserr

inline constexpr int kOpenFileMax = 20;
inline constexpr size_t kSecondNameMax = 140;
inline constexpr size_t kDestinationNameMax = 149;
inline constexpr uint16_t kCopyBufferMin = 300;

// File positions with a meaning of their own.
inline constexpr int32_t kPositionCurrent = -2;
inline constexpr int32_t kPositionEnd = -1;  // writes only

// The fields of the entry the directory search returned last; all bits one
// when there is none.
struct DirectoryEntryFields {
  uint16_t attribute = 0xFFFF;
  uint16_t time = 0xFFFF;
  uint16_t date = 0xFFFF;
  uint32_t size = 0xFFFFFFFF;
};

// Filled by the file date and time services and by the clock services.
struct DateTimeFields {
  uint16_t year = 0, month = 0, day = 0;
  uint16_t hours = 0, minutes = 0, seconds = 0;
};

struct DosServicesState {
  std::array<uint16_t, kOpenFileMax> openFiles{};
  uint16_t openCount = 0;
  uint8_t searchPending = 0;
  DirectoryEntryFields lastEntry;
  DateTimeFields dateTime;
  // The source name of a copy or rename, at most 140 characters.
  std::string secondName;
};

// The speaker and machine-code state.
struct ServicesState {
  DosServicesState dos;
  uint16_t toneFrequency = 0;  // Hz of the tone being produced, 0 for none
  // Instructions CALL CODE's machine code may run before it is stopped as runaway.
  uint64_t codeInstructionBudget = kCodeInstructionBudget;
};

}  // namespace qv
