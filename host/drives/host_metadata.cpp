/*
 * Translates between DOS file metadata and what the host keeps. Read-only follows the owner's
 * write permission, while hidden, system and archive live as text in an extended attribute;
 * dosAttributesOf merges the two and setDosAttributes splits them again. Times convert between the
 * host's local time and DOS's packed 16-bit pair.
 */
#include "host/drives/host_metadata.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "kernel/platform/dos_fs.h"

namespace qv {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive;

// The attributes kept in the extended attribute, when the file has it in the
// text form ("0x" and hexadecimal digits).
std::optional<uint8_t> storedAttributes(int fd) {
  char value[64] = {};
  // One byte is held back, so the zeroed buffer stays terminated for strtoul.
  ssize_t n = ::fgetxattr(fd, kAttributeName, value, sizeof value - 1);
  if (n < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
  char* end = nullptr;
  unsigned long bits = std::strtoul(value + 2, &end, 16);
  if (end == value + 2) return std::nullopt;
  return static_cast<uint8_t>(bits & kStoredBits);
}

int storeAttributes(int fd, uint8_t bits) {
  char value[8];
  int n = std::snprintf(value, sizeof value, "0x%x", bits & kStoredBits);
  if (::fsetxattr(fd, kAttributeName, value, static_cast<size_t>(n), 0) == 0) return 0;
  return errno;
}

}  // namespace

uint8_t dosAttributesOf(int fd, const struct stat& st) {
  bool directory = S_ISDIR(st.st_mode);
  uint8_t a = directory ? dos::kAttrDirectory : 0;
  if (auto stored = fd >= 0 ? storedAttributes(fd) : std::nullopt) {
    a |= *stored;
  } else if (!directory) {
    a |= dos::kAttrArchive;
  }
  if (!directory && !(st.st_mode & S_IWUSR)) a |= dos::kAttrReadOnly;
  return a;
}

int setDosAttributes(int fd, const struct stat& st, uint8_t attributes) {
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    // Setting read-only drops the write bits of owner, group and others; clearing it gives back
    // the owner's alone: 0664 becomes 0444, then 0644.
    mode = (attributes & dos::kAttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && ::fchmod(fd, mode) != 0) return errno;
  }
  int e = storeAttributes(fd, attributes);
  // Without extended attributes only the archive bit (always on) remains.
  return (e == ENOTSUP || e == EPERM) ? 0 : e;
}

void markArchive(int fd, const struct stat& st) {
  auto stored = storedAttributes(fd);
  // A file without a stored value already reads as archived, so only stored bits that lack archive
  // are rewritten.
  if (stored && !(*stored & dos::kAttrArchive)) {
    storeAttributes(fd, static_cast<uint8_t>(dosAttributesOf(fd, st) | dos::kAttrArchive));
  }
}

void dosDateTimeOf(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm {};
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980
    return;
  }
  // The year field has seven bits counted from 1980, so 2107 is the last; later times become its
  // final even second.
  if (tm.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = (127 << 9) | (12 << 5) | 31;
    return;
  }
  // Seconds are halved to fit five bits: 15 March 2024, 13:45:31 gives time 0x6DAF and date
  // 0x586F, and reads back as 13:45:30.
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

time_t hostTimeOf(uint16_t time, uint16_t date) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  // A negative value lets mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  return ::mktime(&tm);
}

}  // namespace qv
