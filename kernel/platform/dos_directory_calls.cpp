// INT 0x21 path and drive functions: directories, delete, attributes, rename,
// current drive and directory, free disk space.
#include <algorithm>

#include "kernel/platform/dos_call_support.h"

namespace qv {

namespace {

uint8_t driveOfDl(const DosFileCallEnv& env, uint8_t dl) {
  return dl == 0 ? env.state.currentDrive : static_cast<uint8_t>(dl - 1);
}

// True when `path` is the current directory of its drive or lies above it.
bool holdsCurrentDirectory(const DosFileCallEnv& env, const DosPath& path) {
  const auto& current = env.state.currentDirectory[path.drive];
  return path.parts.size() <= current.size() &&
         std::equal(path.parts.begin(), path.parts.end(), current.begin());
}

// Parses DS:DX for a function that works on one existing name; devices and
// the root are refused with `refusal`.
bool namedPath(DosFileCallEnv& env, Registers& r, uint16_t refusal, ParsedDosPath& p) {
  uint16_t e = readDosPath(env, r.ds, r.dx, false, p);
  if (!e && p.device != DosDevice::None) e = refusal;
  if (e) failWith(r, e);
  return e == 0;
}

// A lookup that reports a missing directory as path not found, as the
// directory functions do.
DosStatus lookupDirectory(DosFileCallEnv& env, const DosPath& path, DosDirEntry& entry) {
  DosStatus s = env.fs.lookup(path, entry);
  if (s.error == dos::kFileNotFound) s.error = dos::kPathNotFound;
  if (s.ok() && !(entry.attributes & dos::kAttrDirectory)) s = DosStatus::fail(dos::kPathNotFound);
  return s;
}

}  // namespace

// 0x0E: select drive DL (0 = A) when it exists; AL = number of drive letters.
void selectDrive(DosFileCallEnv& env, Registers& r) {
  if (r.dl() < kDosDriveCount && env.fs.hasDrive(r.dl())) env.state.currentDrive = r.dl();
  uint8_t letters = 5;  // DOS never reports fewer than A to E
  for (uint8_t d = 0; d < kDosDriveCount; ++d) {
    if (env.fs.hasDrive(d)) letters = std::max<uint8_t>(letters, d + 1);
  }
  r.setAl(letters);
}

// 0x36: free space of drive DL (0 = current, 1 = A). AX = 0xFFFF for a drive
// that does not exist (or a failure the critical-error handler did not retry).
void diskFreeSpace(DosFileCallEnv& env, Registers& r) {
  uint8_t drive = driveOfDl(env, r.dl());
  DosDiskSpace space;
  DosStatus s = DosStatus::fail(dos::kInvalidDrive);
  if (drive < kDosDriveCount && env.fs.hasDrive(drive)) {
    s = withDrive(env, drive, kCriticalAreaDirectory,
                  [&] { return env.fs.diskSpace(drive, space); });
  }
  if (!s.ok()) {
    r.ax = 0xFFFF;
    return;
  }
  r.ax = space.sectorsPerCluster;
  r.bx = space.freeClusters;
  r.cx = space.bytesPerSector;
  r.dx = space.totalClusters;
}

// 0x39 mkdir DS:DX.
void makeDirectory(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath p;
  if (!namedPath(env, r, dos::kAccessDenied, p)) return;
  if (p.path.isRoot()) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  if (p.path.text().size() > kDosMaxDirectoryText + 1) {
    failWith(r, dos::kPathNotFound);
    return;
  }
  finish(r, withDrive(env, p.path.drive, kCriticalAreaDirectory | kCriticalWrite, [&] {
           DosDirEntry existing;
           DosStatus found = env.fs.lookup(p.path, existing);
           if (found.ok()) return DosStatus::fail(dos::kAccessDenied);
           if (found.critical || found.error != dos::kFileNotFound) return found;
           return env.fs.makeDirectory(p.path);
         }));
}

// 0x3A rmdir DS:DX: not the current directory of its drive (16), not the root,
// only an empty directory (5).
void removeDirectory(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath p;
  if (!namedPath(env, r, dos::kPathNotFound, p)) return;
  if (p.path.parts == env.state.currentDirectory[p.path.drive]) {
    failWith(r, dos::kRemoveCurrentDirectory);
    return;
  }
  if (p.path.isRoot()) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  finish(r, withDrive(env, p.path.drive, kCriticalAreaDirectory | kCriticalWrite, [&] {
           DosDirEntry entry;
           DosStatus s = lookupDirectory(env, p.path, entry);
           return s.ok() ? env.fs.removeDirectory(p.path) : s;
         }));
}

// 0x3B chdir DS:DX: sets the current directory of the drive the path names.
void changeDirectory(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath p;
  if (!namedPath(env, r, dos::kPathNotFound, p)) return;
  if (p.path.text().size() > kDosMaxDirectoryText + 1) {
    failWith(r, dos::kPathNotFound);
    return;
  }
  DosStatus s = withDrive(env, p.path.drive, kCriticalAreaDirectory, [&] {
    DosDirEntry entry;
    return lookupDirectory(env, p.path, entry);
  });
  if (finish(r, s)) env.state.currentDirectory[p.path.drive] = p.path.parts;
}

// 0x41 delete DS:DX: a file, not a directory or a read-only file (5).
void deleteFile(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath p;
  if (!namedPath(env, r, dos::kAccessDenied, p)) return;
  if (p.path.isRoot() || p.trailingSeparator) {
    failWith(r, dos::kPathNotFound);
    return;
  }
  finish(r, withDrive(env, p.path.drive, kCriticalAreaDirectory | kCriticalWrite, [&] {
           DosDirEntry entry;
           DosStatus s = env.fs.lookup(p.path, entry);
           if (!s.ok()) return s;
           if (entry.attributes & (dos::kAttrDirectory | dos::kAttrReadOnly)) {
             return DosStatus::fail(dos::kAccessDenied);
           }
           return env.fs.remove(p.path);
         }));
}

// 0x43: AL = 0 get the attributes of DS:DX into CX, AL = 1 set them from CX.
void fileAttributes(DosFileCallEnv& env, Registers& r) {
  uint8_t function = r.al();
  if (function > 1) {
    failWith(r, dos::kInvalidFunction);
    return;
  }
  ParsedDosPath p;
  if (!namedPath(env, r, function == 0 ? dos::kFileNotFound : dos::kAccessDenied, p)) return;
  if (function == 1 && (p.path.isRoot() || (r.cx & ~0x37) != 0)) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  uint8_t flags = kCriticalAreaDirectory | (function == 1 ? kCriticalWrite : 0);
  DosDirEntry entry;
  DosStatus s = withDrive(env, p.path.drive, flags, [&] {
    DosStatus found = env.fs.lookup(p.path, entry);
    if (!found.ok() || function == 0) return found;
    // The directory bit describes the entry; it cannot be given or taken away.
    bool directory = (entry.attributes & dos::kAttrDirectory) != 0;
    if ((r.cx & dos::kAttrDirectory) && !directory) {
      return DosStatus::fail(dos::kAccessDenied);
    }
    return env.fs.setAttributes(p.path, r.cx & 0x27);
  });
  if (finish(r, s) && function == 0) {
    r.cx = entry.attributes;
    r.ax = entry.attributes;
  }
}

// 0x47: the current directory of drive DL (0 = current) at DS:SI, without the
// drive and the leading backslash; AX = 0x0100.
void currentDirectory(DosFileCallEnv& env, Registers& r) {
  uint8_t drive = driveOfDl(env, r.dl());
  if (drive >= kDosDriveCount || !env.fs.hasDrive(drive)) {
    failWith(r, dos::kInvalidDrive);
    return;
  }
  DosPath path{drive, env.state.currentDirectory[drive]};
  std::string text = path.isRoot() ? std::string{} : path.text().substr(1);
  uint32_t at = Memory::linear(r.ds, r.si);
  env.memory.copyIn(at, text.data(), text.size());
  env.memory.write8(at + static_cast<uint32_t>(text.size()), 0);
  r.ax = 0x0100;
  r.setCarry(false);
}

// 0x56 rename DS:DX to ES:DI: on one drive (17 otherwise), also into another
// directory; a directory only within its parent and not while it holds a
// current directory; never a read-only file or onto an existing name (5).
void renameFile(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath from, to;
  if (uint16_t e = readDosPath(env, r.ds, r.dx, false, from)) {
    failWith(r, e);
    return;
  }
  if (uint16_t e = readDosPath(env, r.es, r.di, false, to)) {
    failWith(r, e);
    return;
  }
  if (from.path.drive != to.path.drive) {
    failWith(r, dos::kNotSameDevice);
    return;
  }
  if (from.device != DosDevice::None || to.device != DosDevice::None || from.path.isRoot() ||
      to.path.isRoot()) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  finish(r, withDrive(env, from.path.drive, kCriticalAreaDirectory | kCriticalWrite, [&] {
           DosDirEntry entry, existing;
           DosStatus s = env.fs.lookup(from.path, entry);
           if (!s.ok()) return s;
           if (entry.attributes & dos::kAttrReadOnly) return DosStatus::fail(dos::kAccessDenied);
           if (entry.attributes & dos::kAttrDirectory) {
             if (from.path.parent() != to.path.parent() || holdsCurrentDirectory(env, from.path)) {
               return DosStatus::fail(dos::kAccessDenied);
             }
           }
           DosStatus target = env.fs.lookup(to.path, existing);
           if (target.ok()) return DosStatus::fail(dos::kAccessDenied);
           if (target.critical) return target;
           if (target.error != dos::kFileNotFound) return target;
           return env.fs.rename(from.path, to.path);
         }));
}

}  // namespace qv
