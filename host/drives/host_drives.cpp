/*
 * Serves DOS file calls from host directories. A call on a DOS path goes through locate, which
 * opens the drive's root, matches the names one directory at a time with scanDirectory, and fills
 * a Place with the host names found; the operation then acts on that Place through openAt or
 * parentOf. open and create put a descriptor in files_ under a new id, and the calls on open files
 * find it there through fileOf until close erases it. Directory contents are read again on each
 * call, so changes made on the host show at once.
 */
#include "host/drives/host_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/drives/host_metadata.h"
#include "kernel/platform/dos_path.h"

namespace qv {

namespace {

// Drives count from 0 for A:, so C: is 2; map indexes drives_ in the same order.
constexpr uint8_t kDriveC = 2;

// An empty parent means the drive's root, where a leading slash would make the path absolute and
// openBeneath would refuse it.
std::string join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// The DOS error of a failing host call on an existing name.
uint16_t dosErrorOf(int e) {
  // ELOOP and EXDEV come from paths openBeneath refuses; as DOS is shown no links, they read as a
  // missing file.
  switch (e) {
    case ENOENT:
    case ELOOP:
    case EXDEV: return dos::kFileNotFound;
    case ENOTDIR: return dos::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos::kTooManyOpenFiles;
    default: return dos::kAccessDenied;
  }
}

struct HostEntry {
  std::string hostName;
  struct stat st {};
};

// The entries of the open directory `dir` that DOS can see, by DOS name (all,
// or only `only`). Of host names equal but for case, the first in byte order.
// `taken` tells whether something DOS cannot use (a link, a device, a pipe)
// holds `only`: DOS must not create a second entry beside it.
void scanDirectory(int dir, std::map<std::string, HostEntry>& out,
                   const std::string* only = nullptr, bool* taken = nullptr) {
  // The entries are read straight from the directory: a DIR stream would cost
  // three more system calls a lookup.
  Fd listed(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.valid()) return;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t n = ::getdents64(listed.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      std::string name = e->d_name;
      std::string dosName;
      // With only given, names are compared before fstatat, so a lookup pays for a stat only on
      // entries that match.
      if (only) {
        if (!hostNameShowsAs(name, *only)) continue;
        dosName = *only;
      } else {
        dosName = dosNameOfHostName(name);
        if (dosName.empty()) continue;
      }
      struct stat st {};
      // Examines the entry itself, not a link's target; one that vanished since it was read is
      // skipped.
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {  // links, devices, pipes
        if (taken) *taken = true;
        continue;
      }
      auto it = out.find(dosName);
      // Directory order is arbitrary, so the smaller host name replaces the one kept: README.TXT
      // wins over readme.txt, as capitals come first in byte order.
      if (it == out.end() || name < it->second.hostName) out[dosName] = HostEntry{name, st};
    }
  }
}

}  // namespace

bool HostDrives::map(char letter, const std::string& directory, std::string* error) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper < 'A' || upper > 'Z') {
    if (error) *error = std::string("not a drive letter: ") + letter;
    return false;
  }
  // realpath makes the stored path absolute and free of links, so a later change of the current
  // directory does not move the drive, and openRoot's O_NOFOLLOW does not trip over a link given
  // here. It allocates the string, hence the free on both ways out.
  char* real = ::realpath(directory.c_str(), nullptr);
  struct stat st {};
  if (!real || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "not a directory: " + directory;
    std::free(real);
    return false;
  }
  drives_[upper - 'A'] = real;
  std::free(real);
  return true;
}

bool HostDrives::mapOption(const std::string& option, std::string* error) {
  // Three characters are the least: "C=." passes, while "C=" names no directory.
  if (option.size() < 3 || option[1] != '=') {
    if (error) *error = "expected L=DIR: " + option;
    return false;
  }
  return map(option[0], option.substr(2), error);
}

bool HostDrives::mapCurrentDirectory(std::string* error) {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) {
    if (error) *error = "no current directory";
    return false;
  }
  return map('C', buffer, error);
}

std::string HostDrives::hostDirectory(uint8_t drive) const {
  return drive < drives_.size() ? drives_[drive] : std::string{};
}

bool HostDrives::hasDrive(uint8_t drive) const {
  return drive < drives_.size() && !drives_[drive].empty();
}

// Takes C: if mapped, else the first mapped letter. With nothing mapped it still answers C:, so
// the result need not be a usable drive.
uint8_t HostDrives::defaultDrive() const {
  if (hasDrive(kDriveC)) return kDriveC;
  for (uint8_t d = 0; d < drives_.size(); ++d) {
    if (hasDrive(d)) return d;
  }
  return kDriveC;
}

// The drive's directory, opened afresh on every call: a directory that has
// vanished or cannot be read is a drive failure the caller may retry.
DosStatus HostDrives::openRoot(uint8_t drive, Fd& root) const {
  if (!hasDrive(drive)) return DosStatus::fail(dos::kPathNotFound);
  int fd = ::open(drives_[drive].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Lack of permission becomes a general failure; other errors, a missing directory among them,
    // become drive not ready.
    uint8_t code =
        (errno == EACCES || errno == EPERM) ? dos::kCriticalGeneralFailure : dos::kCriticalNotReady;
    return DosStatus::driveFailure(code, dos::kPathNotFound);
  }
  root = Fd(fd);
  return DosStatus::success();
}

// Walks the DOS names one directory at a time, matching each against the
// host names DOS can see, and opens each directory beneath the root.
DosStatus HostDrives::locate(const DosPath& path, Place& place) const {
  // All names are checked before the drive is touched, so a malformed name fails without raising a
  // drive error.
  for (const auto& part : path.parts) {
    if (!isDosName(part)) return DosStatus::fail(dos::kPathNotFound);
  }
  DosStatus s = openRoot(path.drive, place.root);
  if (!s.ok()) return s;
  place.parent.clear();
  place.hostName.clear();
  place.taken = false;
  Fd dir;
  int at = place.root.get();
  // For C:\SRC\A.TXT with host names src and a.txt, the first round sets parent to src and opens
  // it; the second finds a.txt there and sets hostName. For the root the loop does not run, and
  // hostName stays empty.
  for (size_t i = 0; i < path.parts.size(); ++i) {
    std::map<std::string, HostEntry> found;
    bool last = i + 1 == path.parts.size();
    scanDirectory(at, found, &path.parts[i], last ? &place.taken : nullptr);
    if (found.empty()) {
      // A missing last name is success with an empty hostName, which lets create, rename and
      // makeDirectory go on; a missing directory on the way is an error.
      return last ? DosStatus::success() : DosStatus::fail(dos::kPathNotFound);
    }
    const HostEntry& e = found.begin()->second;
    if (last) {
      place.hostName = e.hostName;
      place.st = e.st;
      return DosStatus::success();
    }
    if (!S_ISDIR(e.st.st_mode)) return DosStatus::fail(dos::kPathNotFound);
    place.parent = join(place.parent, e.hostName);
    // Opening by the whole parent path from the root puts each step under openBeneath's checks, so
    // a directory swapped for a link since the scan is refused.
    int fd = openBeneath(place.root.get(), place.parent, O_RDONLY | O_DIRECTORY, 0, useOpenat2_);
    if (fd < 0) return DosStatus::fail(dos::kPathNotFound);
    dir = Fd(fd);
    at = dir.get();
  }
  return DosStatus::success();
}

int HostDrives::openAt(const Place& place, const std::string& hostName, int flags,
                       mode_t mode) const {
  // An empty hostName stands for the root itself, which openBeneath would refuse as an empty path.
  // Callers must rule out a missing last name first, or they would get the root in its place.
  if (hostName.empty()) return ::openat(place.root.get(), ".", flags | O_CLOEXEC);
  return openBeneath(place.root.get(), join(place.parent, hostName), flags, mode, useOpenat2_);
}

DosStatus HostDrives::entryOf(const Place& place, const std::string& hostName,
                              const struct stat& st, const std::string& dosName,
                              DosDirEntry& entry) const {
  // The descriptor serves only to read the stored attributes. If the open fails, the entry is
  // still filled, with attributes taken from st alone. O_NONBLOCK keeps the open from hanging
  // should the name have become a pipe.
  Fd fd(openAt(place, hostName, O_RDONLY | O_NONBLOCK));
  entry.name = dosName;
  entry.attributes = dosAttributesOf(fd.get(), st);
  dosDateTimeOf(st.st_mtime, entry.time, entry.date);
  // DOS sizes have 32 bits, so larger files show 4294967295 bytes; directories show 0.
  entry.size = S_ISREG(st.st_mode)
                   ? static_cast<uint32_t>(std::min<off_t>(st.st_size, off_t{0xFFFFFFFF}))
                   : 0;
  return DosStatus::success();
}

// The pointer leads into files_ and stays good until that file is erased; null means an unknown or
// closed id.
HostDrives::OpenFile* HostDrives::fileOf(DosFileId file) {
  auto it = files_.find(file);
  return it == files_.end() ? nullptr : &it->second;
}

DosStatus HostDrives::lookup(const DosPath& path, DosDirEntry& entry) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot()) {
    // locate leaves st unfilled for the root, as there is no last name to find.
    if (::fstat(place.root.get(), &place.st) != 0) return DosStatus::fail(dos::kPathNotFound);
    return entryOf(place, "", place.st, "", entry);
  }
  if (place.hostName.empty()) return DosStatus::fail(dos::kFileNotFound);
  return entryOf(place, place.hostName, place.st, path.parts.back(), entry);
}

DosStatus HostDrives::list(const DosPath& directory, std::vector<DosDirEntry>& entries) {
  entries.clear();
  Place place;
  DosStatus s = locate(directory, place);
  if (!s.ok()) return s;
  if (!directory.isRoot() && (place.hostName.empty() || !S_ISDIR(place.st.st_mode))) {
    return DosStatus::fail(dos::kPathNotFound);
  }
  Fd dir(openAt(place, place.hostName, O_RDONLY | O_DIRECTORY));
  if (!dir.valid()) return DosStatus::fail(dos::kPathNotFound);
  std::map<std::string, HostEntry> found;
  scanDirectory(dir.get(), found);
  // Entries are named relative to the listed directory.
  place.parent = join(place.parent, place.hostName);
  // found is ordered by DOS name, so the listing comes out sorted and holds each name once.
  for (const auto& [dosName, e] : found) {
    DosDirEntry entry;
    entryOf(place, e.hostName, e.st, dosName, entry);
    entries.push_back(std::move(entry));
  }
  return DosStatus::success();
}

DosStatus HostDrives::open(const DosPath& path, DosAccess access, DosFileId& file) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot() || place.hostName.empty()) return DosStatus::fail(dos::kFileNotFound);
  if (!S_ISREG(place.st.st_mode)) return DosStatus::fail(dos::kAccessDenied);
  int flags = access == DosAccess::Read ? O_RDONLY : access == DosAccess::Write ? O_WRONLY : O_RDWR;
  // A pipe put in place since locate looked could make a plain open wait without end, hence
  // O_NONBLOCK; the flag goes off again once fstat confirms a regular file.
  Fd fd(openAt(place, place.hostName, flags | O_NONBLOCK));
  if (!fd.valid()) return DosStatus::fail(dosErrorOf(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return DosStatus::fail(dos::kAccessDenied);
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  file = nextFile_++;
  files_[file] = OpenFile{std::move(fd), path.drive};
  return DosStatus::success();
}

DosStatus HostDrives::create(const DosPath& path, uint8_t attributes, bool mustBeNew,
                             DosFileId& file) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot()) return DosStatus::fail(dos::kAccessDenied);
  Fd fd;
  if (!place.hostName.empty()) {
    if (mustBeNew) return DosStatus::fail(dos::kFileExists);
    if (!S_ISREG(place.st.st_mode)) return DosStatus::fail(dos::kAccessDenied);
    // The existing entry is emptied under its own host name, so readme.txt keeps its lower case,
    // while a new file gets the DOS spelling.
    fd = Fd(openAt(place, place.hostName, O_RDWR | O_TRUNC | O_NONBLOCK));
  } else {
    if (place.taken) return DosStatus::fail(dos::kAccessDenied);
    // O_EXCL makes the call fail if the name appeared after locate looked, instead of opening
    // something not yet examined.
    fd = Fd(openAt(place, path.parts.back(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK, 0666));
    if (!fd.valid() && errno == EEXIST) {
      return DosStatus::fail(mustBeNew ? dos::kFileExists : dos::kAccessDenied);
    }
  }
  if (!fd.valid()) return DosStatus::fail(dosErrorOf(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return DosStatus::fail(dos::kAccessDenied);
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // Done after the open: a read-only attribute takes write permission from the file, but the
  // descriptor already open stays writable.
  setDosAttributes(fd.get(), st, attributes);
  file = nextFile_++;
  // written starts as true, so the first write does not run markArchive over the attributes just
  // given.
  files_[file] = OpenFile{std::move(fd), path.drive, true};
  return DosStatus::success();
}

DosStatus HostDrives::close(DosFileId file) {
  OpenFile* f = fileOf(file);
  if (!f) return DosStatus::fail(dos::kInvalidHandle);
  if (f->timeSet) {  // the date and time a program set outlast its later writes
    // UTIME_OMIT leaves the access time alone. The call must come before erase, which closes the
    // descriptor.
    timespec times[2] = {{0, UTIME_OMIT}, f->mtime};
    ::futimens(f->fd.get(), times);
  }
  files_.erase(file);
  return DosStatus::success();
}

DosStatus HostDrives::read(DosFileId file, uint32_t position, uint8_t* buffer, uint16_t count,
                           uint16_t& done) {
  done = 0;
  OpenFile* f = fileOf(file);
  if (!f) return DosStatus::fail(dos::kInvalidHandle);
  while (done < count) {
    ssize_t n = ::pread(f->fd.get(), buffer + done, count - done, off_t{position} + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return errno == EIO ? DosStatus::driveFailure(dos::kCriticalReadFault, 0)
                          : DosStatus::fail(dos::kAccessDenied);
    }
    // The end of the file is success with a short done: 100 bytes asked at position 950 of a
    // 1000-byte file give 50.
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  return DosStatus::success();
}

DosStatus HostDrives::write(DosFileId file, uint32_t position, const uint8_t* buffer,
                            uint16_t count, uint16_t& done) {
  done = 0;
  OpenFile* f = fileOf(file);
  if (!f) return DosStatus::fail(dos::kInvalidHandle);
  DosStatus s;
  // A write of no bytes cuts or extends the file to position, as DOS defines it.
  if (count == 0) {
    if (::ftruncate(f->fd.get(), off_t{position}) != 0) s = DosStatus::fail(dos::kAccessDenied);
  }
  while (done < count) {
    ssize_t n = ::pwrite(f->fd.get(), buffer + done, count - done, off_t{position} + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) {
      s = DosStatus::driveFailure(dos::kCriticalWriteFault, 0);
      break;
    }
    if (n <= 0) break;  // disk full: DOS reports the short count, not an error
    done = static_cast<uint16_t>(done + n);
  }
  // The archive bit is looked after once per open file, after the first write that raised no
  // error; an error leaves written unset, so the next write tries again.
  if (!f->written && s.ok()) {
    struct stat st {};
    if (::fstat(f->fd.get(), &st) == 0) markArchive(f->fd.get(), st);
    f->written = true;
  }
  return s;
}

DosStatus HostDrives::fileSize(DosFileId file, uint32_t& size) {
  OpenFile* f = fileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd.get(), &st) != 0) return DosStatus::fail(dos::kInvalidHandle);
  size = static_cast<uint32_t>(std::min<off_t>(st.st_size, off_t{0xFFFFFFFF}));
  return DosStatus::success();
}

DosStatus HostDrives::getFileTime(DosFileId file, uint16_t& time, uint16_t& date) {
  OpenFile* f = fileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd.get(), &st) != 0) return DosStatus::fail(dos::kInvalidHandle);
  // Later writes move the host's own time, so a time the program set is reported from mtime until
  // close puts it back.
  dosDateTimeOf(f->timeSet ? f->mtime.tv_sec : st.st_mtime, time, date);
  return DosStatus::success();
}

DosStatus HostDrives::setFileTime(DosFileId file, uint16_t time, uint16_t date) {
  OpenFile* f = fileOf(file);
  if (!f) return DosStatus::fail(dos::kInvalidHandle);
  time_t t = hostTimeOf(time, date);
  // A date mktime cannot represent is ignored and reported as success.
  if (t == static_cast<time_t>(-1)) return DosStatus::success();
  f->timeSet = true;
  f->mtime = {t, 0};
  timespec times[2] = {{0, UTIME_OMIT}, f->mtime};
  if (::futimens(f->fd.get(), times) != 0) return DosStatus::fail(dos::kAccessDenied);
  return DosStatus::success();
}

namespace {

// The directory holding a place's last name, as a descriptor for the *at calls.
int parentOf(const HostDrives::Place& place, Fd& holder, bool useOpenat2) {
  // The result is borrowed from place or from holder, so both must outlive its use; it is negative
  // when the directory could not be opened.
  if (place.parent.empty()) return place.root.get();
  holder = Fd(openBeneath(place.root.get(), place.parent, O_RDONLY | O_DIRECTORY, 0, useOpenat2));
  return holder.get();
}

}  // namespace

DosStatus HostDrives::remove(const DosPath& path) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot() || place.hostName.empty()) return DosStatus::fail(dos::kFileNotFound);
  if (S_ISDIR(place.st.st_mode)) return DosStatus::fail(dos::kAccessDenied);
  Fd holder;
  int dir = parentOf(place, holder, useOpenat2_);
  if (dir < 0 || ::unlinkat(dir, place.hostName.c_str(), 0) != 0) {
    return DosStatus::fail(dosErrorOf(errno));
  }
  return DosStatus::success();
}

DosStatus HostDrives::rename(const DosPath& from, const DosPath& to) {
  // Letters are compared, not directories: two drives over one host directory still count as
  // different devices.
  if (from.drive != to.drive) return DosStatus::fail(dos::kNotSameDevice);
  Place source, target;
  DosStatus s = locate(from, source);
  if (!s.ok()) return s;
  if (from.isRoot() || source.hostName.empty()) return DosStatus::fail(dos::kFileNotFound);
  s = locate(to, target);
  if (!s.ok()) return s;
  // An existing target is refused even when it is the source itself, so renaming a file to its own
  // DOS name fails.
  if (to.isRoot() || !target.hostName.empty() || target.taken) {
    return DosStatus::fail(dos::kAccessDenied);
  }
  Fd sourceHolder, targetHolder;
  int sourceDir = parentOf(source, sourceHolder, useOpenat2_);
  int targetDir = parentOf(target, targetHolder, useOpenat2_);
  if (sourceDir < 0 || targetDir < 0) return DosStatus::fail(dos::kPathNotFound);
  const std::string& newName = to.parts.back();
  int r =
      ::renameat2(sourceDir, source.hostName.c_str(), targetDir, newName.c_str(), RENAME_NOREPLACE);
  // These errors can mean that the file system or kernel lacks the flag, so the plain call is
  // tried.
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    r = ::renameat(sourceDir, source.hostName.c_str(), targetDir, newName.c_str());
  }
  if (r != 0) return DosStatus::fail(errno == EEXIST ? dos::kAccessDenied : dosErrorOf(errno));
  return DosStatus::success();
}

DosStatus HostDrives::makeDirectory(const DosPath& path) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot() || !place.hostName.empty() || place.taken) {
    return DosStatus::fail(dos::kAccessDenied);
  }
  Fd holder;
  int dir = parentOf(place, holder, useOpenat2_);
  if (dir < 0) return DosStatus::fail(dos::kPathNotFound);
  if (::mkdirat(dir, path.parts.back().c_str(), 0777) != 0) {
    return DosStatus::fail(errno == ENOENT ? dos::kPathNotFound : dos::kAccessDenied);
  }
  return DosStatus::success();
}

DosStatus HostDrives::removeDirectory(const DosPath& path) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot()) return DosStatus::fail(dos::kAccessDenied);
  if (place.hostName.empty() || !S_ISDIR(place.st.st_mode)) {
    return DosStatus::fail(dos::kPathNotFound);
  }
  Fd holder;
  int dir = parentOf(place, holder, useOpenat2_);
  if (dir < 0) return DosStatus::fail(dos::kPathNotFound);
  // A directory that still holds entries DOS cannot see is not empty either.
  if (::unlinkat(dir, place.hostName.c_str(), AT_REMOVEDIR) != 0) {
    return DosStatus::fail(errno == ENOENT ? dos::kPathNotFound : dos::kAccessDenied);
  }
  return DosStatus::success();
}

DosStatus HostDrives::setAttributes(const DosPath& path, uint8_t attributes) {
  Place place;
  DosStatus s = locate(path, place);
  if (!s.ok()) return s;
  if (path.isRoot()) return DosStatus::fail(dos::kAccessDenied);
  if (place.hostName.empty()) return DosStatus::fail(dos::kFileNotFound);
  Fd fd(openAt(place, place.hostName, O_RDONLY | O_NONBLOCK));
  struct stat st {};
  // st is taken from the descriptor, so setDosAttributes starts from the mode of the very file it
  // changes.
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return DosStatus::fail(dos::kAccessDenied);
  if (setDosAttributes(fd.get(), st, attributes) != 0) return DosStatus::fail(dos::kAccessDenied);
  return DosStatus::success();
}

// DOS counts space in clusters of 16-bit numbers: 512-byte sectors, as few
// sectors per cluster as fit the disk into 65535 clusters, at most 64 (the
// largest cluster DOS knows); bigger disks show 65535 clusters, so the
// product of the three stays below 2 GB.
DosStatus HostDrives::diskSpace(uint8_t drive, DosDiskSpace& space) {
  Fd root;
  DosStatus s = openRoot(drive, root);
  if (!s.ok()) return s;
  struct statvfs vfs {};
  if (::fstatvfs(root.get(), &vfs) != 0) return DosStatus::fail(dos::kInvalidDrive);
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  uint64_t total = uint64_t{vfs.f_blocks} * unit;
  uint64_t free = uint64_t{vfs.f_bavail} * unit;
  constexpr uint64_t kSector = 512, kMaxClusters = 0xFFFF, kMaxSectorsPerCluster = 64;
  uint64_t perCluster = 1;
  // A disk of 104857600 bytes has 204800 clusters at 1 sector each, 102400 at 2 and 51200 at 4, so
  // the loop stops at 4.
  while (perCluster < kMaxSectorsPerCluster && total / (kSector * perCluster) > kMaxClusters) {
    perCluster *= 2;
  }
  uint64_t cluster = kSector * perCluster;
  uint64_t totalClusters = std::min(total / cluster, kMaxClusters);
  space.sectorsPerCluster = static_cast<uint16_t>(perCluster);
  space.bytesPerSector = static_cast<uint16_t>(kSector);
  space.totalClusters = static_cast<uint16_t>(totalClusters);
  // Capped at the total, because on a disk above the limit the free space alone could exceed 65535
  // clusters.
  space.freeClusters = static_cast<uint16_t>(std::min(free / cluster, totalClusters));
  return DosStatus::success();
}

}  // namespace qv
