// The query functions on files, directories and disks. A failing DOS service
// gives -1 (or the empty string) and leaves its error in the DOS error word.
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/number_text.h"
#include "kernel/core/value_stack.h"
#include "kernel/dos/dos_services.h"
#include "kernel/expr/date_time.h"
#include "kernel/expr/string_arguments.h"

namespace qv {

namespace {

// Valid only straight after popText, which leaves the popped name's length in the work area. An
// empty name makes the queries below answer from the last directory entry instead of asking DOS.
bool emptyName(const Kernel& k) {
  return k.numbers.workLength == 0;
}

// Reads the shared dateTime fields, so a decode or getFileDateTime must have filled them just
// before.
void pushDate(Kernel& k) {
  const DateTimeFields& f = k.services.dos.dateTime;
  pushUnsignedLong(k,
                   dateNumber(f.year, static_cast<uint8_t>(f.month), static_cast<uint8_t>(f.day)));
}

// Seconds since midnight: 23:59:58 gives 82800 + 3540 + 58 = 86398, too large for 16 bits, hence
// the long push.
void pushTime(Kernel& k) {
  const DateTimeFields& f = k.services.dos.dateTime;
  pushUnsignedLong(k, f.hours * 3600u + f.minutes * 60u + f.seconds);
}

}  // namespace

void opNextDirectoryEntry(Kernel& k) {
  std::string name;
  // When no entry is found, the saved one is reset, so later queries with an empty name don't
  // describe the previous file.
  if (!nextEntry(k, name)) k.services.dos.lastEntry = DirectoryEntryFields{};
  pushText(k, name);
}

void opFileAttributes(Kernel& k) {
  if (!popText(k)) return;
  if (emptyName(k)) {
    pushInteger(k, static_cast<int16_t>(k.services.dos.lastEntry.attribute));
    return;
  }
  pushInteger(k, static_cast<int16_t>(getAttributes(k)));
}

void opFileDate(Kernel& k) {
  if (!popText(k)) return;
  if (emptyName(k)) {
    const uint16_t date = k.services.dos.lastEntry.date;
    // 0xFFFF marks a date that isn't available; it must be caught before decoding, which would
    // treat it as packed date bits.
    if (date == 0xFFFF) {
      pushInteger(k, -1);
      return;
    }
    decodeFileDate(k, date);
  } else if (!getFileDateTime(k)) {
    pushInteger(k, -1);
    return;
  }
  pushDate(k);
}

void opFileTime(Kernel& k) {
  if (!popText(k)) return;
  if (emptyName(k)) {
    const uint16_t time = k.services.dos.lastEntry.time;
    if (time == 0xFFFF) {
      pushInteger(k, -1);
      return;
    }
    decodeFileTime(k, time);
  } else if (!getFileDateTime(k)) {
    pushInteger(k, -1);
    return;
  }
  pushTime(k);
}

void opFileSize(Kernel& k) {
  if (!popText(k)) return;
  uint32_t size = k.services.dos.lastEntry.size;
  // With an empty name the saved size stands unless it is the 0xFFFFFFFF marker; otherwise
  // getFileLength replaces it.
  if (emptyName(k) ? size == 0xFFFFFFFF : !getFileLength(k, size)) {
    pushInteger(k, -1);
    return;
  }
  pushUnsignedLong(k, size);
}

void opOpenFile(Kernel& k) {
  uint16_t mode = 0;
  if (popCount(k, mode) && popText(k)) pushInteger(k, static_cast<int16_t>(addOpenFile(k, mode)));
}

void opCurrentDirectory(Kernel& k) {
  pushText(k, getCurrentDirectory(k));
}

void opCurrentDrive(Kernel& k) {
  pushText(k, getCurrentDrive(k));
}

void opDiskFree(Kernel& k) {
  uint8_t drive = 0;
  if (!popDrive(k, drive)) return;
  uint32_t bytes = 0;
  // DOS's free-space service counts drives from 1 and keeps 0 for the default drive, so drive 0 is
  // passed as 1.
  if (getDiskSpace(k, static_cast<uint8_t>(drive + 1), bytes))
    pushUnsignedLong(k, bytes);
  else
    pushInteger(k, -1);
}

void opVerifyFlag(Kernel& k) {
  pushInteger(k, getVerify(k) ? 1 : 0);
}

void opDosError(Kernel& k) {
  pushInteger(k, static_cast<int16_t>(k.dos.errorWord));
}

}  // namespace qv
