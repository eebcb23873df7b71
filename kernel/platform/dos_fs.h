// The file system under the virtual DOS: drives holding files and directories
// addressed by absolute, normalised DOS paths. The virtual DOS (dos_file_calls)
// does the DOS semantics -- names, current directories, handles, positions,
// search, attribute rules, devices -- and asks this interface only for what a
// disk holds. The host implements it over its own directories (host/drives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

namespace dos {

// DOS error codes, as INT 0x21 returns them in AX with the carry flag set.
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kInvalidAccess = 12;
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kRemoveCurrentDirectory = 16;
inline constexpr uint16_t kNotSameDevice = 17;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kFileExists = 80;
inline constexpr uint16_t kFailOnInt24 = 83;

// Critical-error codes (low byte of DI at INT 0x24).
inline constexpr uint8_t kCriticalWriteProtected = 0x00;
inline constexpr uint8_t kCriticalNotReady = 0x02;
inline constexpr uint8_t kCriticalWriteFault = 0x0A;
inline constexpr uint8_t kCriticalReadFault = 0x0B;
inline constexpr uint8_t kCriticalGeneralFailure = 0x0C;

// Directory entry attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// The disk transfer area of a directory search: the search's own fields for
// find-next, then the entry found.
namespace dta {
inline constexpr uint16_t kDrive = 0x00;  // 1 = A
inline constexpr uint16_t kPattern = 0x01;
inline constexpr uint16_t kSearchAttribute = 0x0C;
inline constexpr uint16_t kNextIndex = 0x0D;
inline constexpr uint16_t kDirectory = 0x0F;
inline constexpr uint16_t kAttribute = 0x15;
inline constexpr uint16_t kTime = 0x16;
inline constexpr uint16_t kDate = 0x18;
inline constexpr uint16_t kSize = 0x1A;
inline constexpr uint16_t kName = 0x1E;
inline constexpr size_t kNameLength = 13;  // "NAME.EXT" and its zero
}  // namespace dta

}  // namespace dos

// The result of a file-system operation. A failing drive (its directory gone
// or unreadable) sets `critical`: the virtual DOS raises the critical error
// with `criticalCode` first, and `error` is what the call fails with when the
// answer is ignore.
struct DosStatus {
  uint16_t error = 0;  // DOS error code, 0 on success
  bool critical = false;
  uint8_t criticalCode = 0;

  bool ok() const { return error == 0 && !critical; }
  static DosStatus success() { return {}; }
  static DosStatus fail(uint16_t error) { return {error, false, 0}; }
  static DosStatus driveFailure(uint8_t code, uint16_t error) { return {error, true, code}; }
};

// An absolute DOS path: a drive and the names from its root, each an upper-case
// 8.3 name ("NAME" or "NAME.EXT"), never "." or "..". No parts: the root.
struct DosPath {
  uint8_t drive = 0;  // 0 = A
  std::vector<std::string> parts;

  bool operator==(const DosPath&) const = default;
  bool isRoot() const { return parts.empty(); }
  DosPath parent() const {
    DosPath p = *this;
    if (!p.parts.empty()) p.parts.pop_back();
    return p;
  }
  DosPath child(const std::string& name) const {
    DosPath p = *this;
    p.parts.push_back(name);
    return p;
  }
  // "\A\B" ("\" for the root), without the drive.
  std::string text() const {
    if (parts.empty()) return "\\";
    std::string s;
    for (const auto& part : parts) s += "\\" + part;
    return s;
  }
};

// One directory entry as DOS shows it.
struct DosDirEntry {
  std::string name;  // upper-case 8.3 name; empty for a drive's root
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS time word: hours << 11 | minutes << 5 | seconds / 2
  uint16_t date = 0;  // DOS date word: (year - 1980) << 9 | month << 5 | day
  uint32_t size = 0;
};

struct DosDiskSpace {
  uint16_t sectorsPerCluster = 0;
  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};

enum class DosAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// A file the file system has open; the virtual DOS maps handles onto these.
using DosFileId = uint32_t;

// Every operation reports 2 (file not found) when the last name of a path does
// not exist and 3 (path not found) when a directory on the way does not; a
// drive that is not mapped is 3 as well. The virtual DOS has already refused
// device names, wildcards and read-only files where DOS refuses them.
class DosFileSystem {
 public:
  virtual ~DosFileSystem() = default;

  virtual bool hasDrive(uint8_t drive) const = 0;
  // The drive that is current when the machine starts.
  virtual uint8_t defaultDrive() const = 0;

  // The entry a path names (the root gives a directory entry with an empty name).
  virtual DosStatus lookup(const DosPath& path, DosDirEntry& entry) = 0;
  // The entries of a directory in a stable order, without "." and "..".
  virtual DosStatus list(const DosPath& directory, std::vector<DosDirEntry>& entries) = 0;

  virtual DosStatus open(const DosPath& path, DosAccess access, DosFileId& file) = 0;
  // Creates the file, or empties it when it exists (unless `mustBeNew`: error 80).
  // It is open for reading and writing.
  virtual DosStatus create(const DosPath& path, uint8_t attributes, bool mustBeNew,
                           DosFileId& file) = 0;
  virtual DosStatus close(DosFileId file) = 0;
  virtual DosStatus read(DosFileId file, uint32_t position, uint8_t* buffer, uint16_t count,
                         uint16_t& done) = 0;
  // A count of 0 cuts (or extends) the file at `position`.
  virtual DosStatus write(DosFileId file, uint32_t position, const uint8_t* buffer, uint16_t count,
                          uint16_t& done) = 0;
  virtual DosStatus fileSize(DosFileId file, uint32_t& size) = 0;
  virtual DosStatus getFileTime(DosFileId file, uint16_t& time, uint16_t& date) = 0;
  virtual DosStatus setFileTime(DosFileId file, uint16_t time, uint16_t date) = 0;

  virtual DosStatus remove(const DosPath& path) = 0;
  // Both paths on one drive; the destination must not exist (error 5).
  virtual DosStatus rename(const DosPath& from, const DosPath& to) = 0;
  virtual DosStatus makeDirectory(const DosPath& path) = 0;
  virtual DosStatus removeDirectory(const DosPath& path) = 0;
  // Read-only, hidden, system and archive; the directory bit is not changed.
  virtual DosStatus setAttributes(const DosPath& path, uint8_t attributes) = 0;
  virtual DosStatus diskSpace(uint8_t drive, DosDiskSpace& space) = 0;
};

}  // namespace qv
