// The drives of a run: the host drives, and the drive of a program named by
// its host path.
#include "host/run_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/drive_options.h"
#include "host/drives/host_metadata.h"

namespace qv {

// Routes each DOS file call either to the mapped host drives or to one extra read-only drive
// holding just the program's file. This mapping step comes first: it sets up the host drives and,
// when the command line carries a host program, opens that file and notes its drive number and DOS
// name. Calls with a path are then routed by drive number, calls with a file id by whether the id
// is in opened_, which open fills and close empties. All opens share one descriptor, so reads
// bring their own position.
bool RunDrives::map(const CommandLine& cl, std::string& error) {
  if (!mapDriveOptions(drives_, cl.drives, error)) return false;
  const CommandLine::HostProgram& p = cl.hostProgram;
  if (p.drive == 0) return true;
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer. The file type is checked
  // again because the path may have changed since resolveProgramPath looked.
  program_ = Fd(::open(p.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!program_.valid() || ::fstat(program_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot open program '" + p.path + "': " + std::strerror(errno ? errno : EINVAL);
    // An invalid program_ is what turns the program drive off, so later calls go to the host
    // drives.
    program_ = Fd();
    return false;
  }
  drive_ = static_cast<uint8_t>(p.drive - 'A');
  dosName_ = p.dosName;
  return true;
}

// drive_ starts at 0, the number of A:, so the validity test keeps A: from being claimed when no
// program is mapped.
bool RunDrives::hasDrive(uint8_t drive) const {
  return (program_.valid() && drive == drive_) || drives_.hasDrive(drive);
}

// Asks the open descriptor afresh each time, so the size and time follow changes to the file, even
// if it is renamed on the host.
DosDirEntry RunDrives::programEntry() const {
  DosDirEntry entry;
  struct stat st {};
  ::fstat(program_.get(), &st);
  entry.name = dosName_;
  entry.attributes = dos::kAttrReadOnly;
  dosDateTimeOf(st.st_mtime, entry.time, entry.date);
  // DOS sizes have 32 bits: a 5 GiB file shows as 4294967295 bytes instead of wrapping to 1 GiB.
  entry.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, off_t{0xFFFFFFFF}));
  return entry;
}

DosStatus RunDrives::lookup(const DosPath& path, DosDirEntry& entry) {
  if (!onProgramDrive(path)) return drives_.lookup(path, entry);
  if (path.isRoot()) {
    entry = DosDirEntry{};
    entry.attributes = dos::kAttrDirectory;
    return DosStatus::success();
  }
  if (isProgram(path)) {
    entry = programEntry();
    return DosStatus::success();
  }
  // The drive has no subdirectories, so a wrong name in the root is a missing file, while anything
  // deeper is a missing path.
  return DosStatus::fail(path.parts.size() == 1 ? dos::kFileNotFound : dos::kPathNotFound);
}

DosStatus RunDrives::list(const DosPath& directory, std::vector<DosDirEntry>& entries) {
  if (!onProgramDrive(directory)) return drives_.list(directory, entries);
  entries.clear();
  if (!directory.isRoot()) return DosStatus::fail(dos::kPathNotFound);
  entries.push_back(programEntry());
  return DosStatus::success();
}

DosStatus RunDrives::open(const DosPath& path, DosAccess access, DosFileId& file) {
  if (!onProgramDrive(path)) return drives_.open(path, access, file);
  // The name is tested before the access, so a wrong name opened for writing reports a missing
  // file, not a denial.
  if (!isProgram(path))
    return DosStatus::fail(path.parts.size() <= 1 ? dos::kFileNotFound : dos::kPathNotFound);
  if (access != DosAccess::Read) return DosStatus::fail(dos::kAccessDenied);
  // Each open gets a new id, so two opens of the program can be closed independently.
  file = nextFile_++;
  opened_.insert(file);
  return DosStatus::success();
}

DosStatus RunDrives::create(const DosPath& path, uint8_t attributes, bool mustBeNew,
                            DosFileId& file) {
  if (onProgramDrive(path)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.create(path, attributes, mustBeNew, file);
}

DosStatus RunDrives::close(DosFileId file) {
  // Only the id is dropped; program_ stays open for later opens and directory entries.
  if (opened_.erase(file) != 0) return DosStatus::success();
  return drives_.close(file);
}

DosStatus RunDrives::read(DosFileId file, uint32_t position, uint8_t* buffer, uint16_t count,
                          uint16_t& done) {
  if (!opened_.contains(file)) return drives_.read(file, position, buffer, count, done);
  done = 0;
  // pread may return less than asked, so the loop goes on until the count is met or the file ends.
  // Reading 512 bytes at position 900 of a 1000-byte file gives 100, then 0, and succeeds with
  // done = 100.
  while (done < count) {
    ssize_t n = ::pread(program_.get(), buffer + done, count - done, off_t{position} + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosStatus::driveFailure(dos::kCriticalReadFault, 0);
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  return DosStatus::success();
}

DosStatus RunDrives::write(DosFileId file, uint32_t position, const uint8_t* buffer, uint16_t count,
                           uint16_t& done) {
  // Cleared before the refusal, so a denied write also reports no bytes written.
  done = 0;
  if (opened_.contains(file)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.write(file, position, buffer, count, done);
}

DosStatus RunDrives::fileSize(DosFileId file, uint32_t& size) {
  if (!opened_.contains(file)) return drives_.fileSize(file, size);
  size = programEntry().size;
  return DosStatus::success();
}

DosStatus RunDrives::getFileTime(DosFileId file, uint16_t& time, uint16_t& date) {
  if (!opened_.contains(file)) return drives_.getFileTime(file, time, date);
  const DosDirEntry entry = programEntry();
  time = entry.time;
  date = entry.date;
  return DosStatus::success();
}

DosStatus RunDrives::setFileTime(DosFileId file, uint16_t time, uint16_t date) {
  if (opened_.contains(file)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.setFileTime(file, time, date);
}

DosStatus RunDrives::remove(const DosPath& path) {
  if (onProgramDrive(path)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.remove(path);
}

DosStatus RunDrives::rename(const DosPath& from, const DosPath& to) {
  // Either end on the program drive is enough to refuse, so no file can be moved onto it or off
  // it.
  if (onProgramDrive(from) || onProgramDrive(to)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.rename(from, to);
}

DosStatus RunDrives::makeDirectory(const DosPath& path) {
  if (onProgramDrive(path)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.makeDirectory(path);
}

DosStatus RunDrives::removeDirectory(const DosPath& path) {
  if (onProgramDrive(path)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.removeDirectory(path);
}

DosStatus RunDrives::setAttributes(const DosPath& path, uint8_t attributes) {
  if (onProgramDrive(path)) return DosStatus::fail(dos::kAccessDenied);
  return drives_.setAttributes(path, attributes);
}

DosStatus RunDrives::diskSpace(uint8_t drive, DosDiskSpace& space) {
  if (!program_.valid() || drive != drive_) return drives_.diskSpace(drive, space);
  space = DosDiskSpace{1, 0, 512, 1};
  return DosStatus::success();
}

}  // namespace qv
