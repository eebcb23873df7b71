// The file system of a run: the host drives of the command line and, when it
// names its program by a host path, one drive more that holds only that
// file, read-only under its DOS name (program_path.h). Nothing else on that
// drive can be opened, created or listed, so a DOS path still reaches only
// the mapped directories and the one file the user named.
#pragma once

#include <set>
#include <string>

#include "host/drives/beneath.h"
#include "host/drives/host_drives.h"
#include "host/headless/options.h"
#include "kernel/platform/dos_fs.h"

namespace qv {

class RunDrives final : public DosFileSystem {
 public:
  // The --drive options (C: the current directory without any) and the
  // program's drive; false with `error` when one cannot be mapped.
  bool map(const CommandLine& cl, std::string& error);
  HostDrives& hostDrives() { return drives_; }

  bool hasDrive(uint8_t drive) const override;
  uint8_t defaultDrive() const override { return drives_.defaultDrive(); }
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

 private:
  bool onProgramDrive(const DosPath& path) const {
    return program_.valid() && path.drive == drive_;
  }
  bool isProgram(const DosPath& path) const {
    return path.parts.size() == 1 && path.parts[0] == dosName_;
  }
  DosDirEntry programEntry() const;

  HostDrives drives_;
  Fd program_;  // the program's file, opened when mapped
  uint8_t drive_ = 0;
  std::string dosName_;
  // The opens of the program: ids far above the host drives' own.
  std::set<DosFileId> opened_;
  DosFileId nextFile_ = 0x80000000u;
};

}  // namespace qv
