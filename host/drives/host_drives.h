// DOS drives over host directories: the DosFileSystem of the virtual PC.
//
// Each drive letter is mapped to a host directory; every host path is opened
// beneath that directory by the kernel's own resolution (openat2 with
// RESOLVE_BENEATH), so no DOS path leaves the mapped directories.
//
// Names: a host entry appears under DOS only when its name, upper-cased, is a
// valid 8.3 name that is not a device name, and it is a regular file or a
// directory. Other host names (long names, several dots, leading dots,
// spaces, bytes above 0x7F), symbolic links, and special files are left out:
// DOS neither lists nor opens them, and a directory holding only such entries
// cannot be removed (error 5). Leaving them out keeps every DOS name stable
// whatever else changes in the directory. Two host names that differ only in
// case ("readme.txt", "README.TXT") show as one DOS name, the first of them in
// byte order. Files and directories DOS creates get upper-case host names.
//
// A drive whose directory has vanished or cannot be read raises the critical
// error (drive not ready, or general failure); a directory put back at the
// same place is used again on retry.
#pragma once

#include <sys/stat.h>

#include <time.h>

#include <array>
#include <map>
#include <string>

#include "host/drives/beneath.h"
#include "kernel/platform/dos_fs.h"

namespace qv {

class HostDrives final : public DosFileSystem {
 public:
  // Maps drive `letter` (A-Z, either case) to the host directory `directory`;
  // false with a message when the letter is bad or the directory unusable.
  bool map(char letter, const std::string& directory, std::string* error = nullptr);
  // The --drive option's form "L=DIR".
  bool mapOption(const std::string& option, std::string* error = nullptr);
  // Without any mapping: C: is the host's current directory.
  bool mapCurrentDirectory(std::string* error = nullptr);
  // The host directory of a drive ("" when not mapped).
  std::string hostDirectory(uint8_t drive) const;

  bool hasDrive(uint8_t drive) const override;
  uint8_t defaultDrive() const override;
  DosStatus lookup(const DosPath& path, DosDirEntry& entry) override;
  DosStatus list(const DosPath& directory, std::vector<DosDirEntry>& entries) override;
  DosStatus open(const DosPath& path, DosAccess access, DosFileId& file) override;
  DosStatus create(const DosPath& path, uint8_t attributes, bool mustBeNew,
                   DosFileId& file) override;
  DosStatus close(DosFileId file) override;
  DosStatus read(DosFileId file, uint32_t position, uint8_t* buffer, uint16_t count,
                 uint16_t& done) override;
  DosStatus write(DosFileId file, uint32_t position, const uint8_t* buffer, uint16_t count,
                  uint16_t& done) override;
  DosStatus fileSize(DosFileId file, uint32_t& size) override;
  DosStatus getFileTime(DosFileId file, uint16_t& time, uint16_t& date) override;
  DosStatus setFileTime(DosFileId file, uint16_t time, uint16_t date) override;
  DosStatus remove(const DosPath& path) override;
  DosStatus rename(const DosPath& from, const DosPath& to) override;
  DosStatus makeDirectory(const DosPath& path) override;
  DosStatus removeDirectory(const DosPath& path) override;
  DosStatus setAttributes(const DosPath& path, uint8_t attributes) override;
  DosStatus diskSpace(uint8_t drive, DosDiskSpace& space) override;

  // Tests only: resolve by walking names with O_NOFOLLOW instead of openat2.
  void useOpenat2(bool on) { useOpenat2_ = on; }

  // Where a DOS path lies on the host: the root of its drive, the directory
  // holding its last name (host path relative to the root, "" for the root
  // itself), and the host entry of that name when it exists.
  struct Place {
    Fd root;
    std::string parent;
    std::string hostName;  // empty: the last name does not exist (or the path is the root)
    bool taken = false;    // a host entry DOS cannot see (a link...) holds the last name
    struct stat st {};
  };

 private:
  struct OpenFile {
    Fd fd;
    uint8_t drive = 0;
    bool written = false;  // archive already marked
    bool timeSet = false;  // the program set the date and time: kept at close
    timespec mtime{};
  };

  DosStatus openRoot(uint8_t drive, Fd& root) const;
  DosStatus locate(const DosPath& path, Place& place) const;
  int openAt(const Place& place, const std::string& hostName, int flags, mode_t mode = 0) const;
  DosStatus entryOf(const Place& place, const std::string& hostName, const struct stat& st,
                    const std::string& dosName, DosDirEntry& entry) const;
  OpenFile* fileOf(DosFileId file);

  std::array<std::string, 26> drives_;
  std::map<DosFileId, OpenFile> files_;
  DosFileId nextFile_ = 1;
  bool useOpenat2_ = true;
};

}  // namespace qv
