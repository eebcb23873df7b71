// INT 0x21 handle functions (create, open, close, read, write, seek, file date
// and time) and the dispatcher of every file function.
#include "kernel/platform/dos_file_calls.h"

#include <memory>
#include <vector>

#include "kernel/platform/dos_call_support.h"

namespace qv {

namespace {

using Kind = DosHandle::Kind;

// The handle table of the running process; a new process starts with the
// standard devices: 0-2 the console, 3 AUX, 4 PRN.
DosHandleTable& handlesOf(DosFileCallEnv& env) {
  auto [it, fresh] = env.state.processes.try_emplace(env.psp);
  if (fresh) {
    for (int h = 0; h < kDosStandardHandles; ++h) {
      it->second[h].kind = h < 3 ? Kind::Console : h == 3 ? Kind::Null : Kind::Printer;
      it->second[h].access = DosAccess::ReadWrite;
    }
  }
  return it->second;
}

DosHandle* handleOf(DosFileCallEnv& env, uint16_t h) {
  DosHandleTable& table = handlesOf(env);
  if (h >= table.size() || table[h].kind == Kind::Closed) return nullptr;
  return &table[h];
}

// The handle BX names, or null with error 6 given.
DosHandle* handleOrFail(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOf(env, r.bx);
  if (!handle) failWith(r, dos::kInvalidHandle);
  return handle;
}

// The lowest free handle, or -1 when the process has none left.
int freeHandle(DosFileCallEnv& env) {
  DosHandleTable& table = handlesOf(env);
  for (size_t h = 0; h < table.size(); ++h) {
    if (table[h].kind == Kind::Closed) return static_cast<int>(h);
  }
  return -1;
}

void giveHandle(DosFileCallEnv& env, Registers& r, int h, const DosHandle& handle) {
  handlesOf(env)[h] = handle;
  r.ax = static_cast<uint16_t>(h);
  r.setCarry(false);
}

DosHandle deviceHandle(DosDevice device) {
  DosHandle d;
  d.kind = device == DosDevice::Console   ? Kind::Console
           : device == DosDevice::Printer ? Kind::Printer
                                          : Kind::Null;
  d.access = DosAccess::ReadWrite;
  return d;
}

// The start of an open or create: the name at DS:DX and a free handle. A
// device gets its handle at once. Returns false when the call is complete.
bool beginOpen(DosFileCallEnv& env, Registers& r, ParsedDosPath& p, int& h) {
  uint16_t e = readDosPath(env, r.ds, r.dx, false, p);
  h = e ? -1 : freeHandle(env);
  if (!e && h < 0) e = dos::kTooManyOpenFiles;
  if (!e && p.device != DosDevice::None) {
    giveHandle(env, r, h, deviceHandle(p.device));
    return false;
  }
  if (!e && (p.path.isRoot() || p.trailingSeparator)) e = dos::kPathNotFound;
  if (e) failWith(r, e);
  return e == 0;
}

void giveFileHandle(DosFileCallEnv& env, Registers& r, int h, DosFileId file, DosAccess access,
                    uint8_t drive) {
  DosHandle handle;
  handle.kind = Kind::File;
  handle.file = file;
  handle.access = access;
  handle.drive = drive;
  giveHandle(env, r, h, handle);
}

// 0x3C create (CX attributes) and 0x5B create new file.
void createFile(DosFileCallEnv& env, Registers& r, bool mustBeNew) {
  ParsedDosPath p;
  int h = -1;
  if (!beginOpen(env, r, p, h)) return;
  if (r.cx & (dos::kAttrVolume | dos::kAttrDirectory)) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  uint8_t attributes = (r.cx & 0x27) | dos::kAttrArchive;
  DosFileId file = 0;
  DosStatus s = withDrive(env, p.path.drive, kCriticalAreaDirectory | kCriticalWrite, [&] {
    DosDirEntry existing;
    DosStatus found = env.fs.lookup(p.path, existing);
    if (found.critical) return found;
    if (found.ok()) {
      if (mustBeNew) return DosStatus::fail(dos::kFileExists);
      if (existing.attributes & (dos::kAttrDirectory | dos::kAttrReadOnly)) {
        return DosStatus::fail(dos::kAccessDenied);
      }
    }
    return env.fs.create(p.path, attributes, mustBeNew, file);
  });
  if (finish(r, s)) giveFileHandle(env, r, h, file, DosAccess::ReadWrite, p.path.drive);
}

// 0x3D open, AL = access mode (bits 0-2; sharing and inheritance bits ignored).
void openFile(DosFileCallEnv& env, Registers& r) {
  uint8_t mode = r.al() & 0x07;
  if (mode > 2) {
    failWith(r, dos::kInvalidAccess);
    return;
  }
  auto access = static_cast<DosAccess>(mode);
  ParsedDosPath p;
  int h = -1;
  if (!beginOpen(env, r, p, h)) return;
  DosFileId file = 0;
  DosStatus s = withDrive(env, p.path.drive, kCriticalAreaDirectory, [&] {
    DosDirEntry existing;
    DosStatus found = env.fs.lookup(p.path, existing);
    if (!found.ok()) return found;
    if (existing.attributes & dos::kAttrDirectory) return DosStatus::fail(dos::kAccessDenied);
    // The host may not refuse (its superuser writes anything): DOS does.
    if ((existing.attributes & dos::kAttrReadOnly) && access != DosAccess::Read) {
      return DosStatus::fail(dos::kAccessDenied);
    }
    return env.fs.open(p.path, access, file);
  });
  if (finish(r, s)) giveFileHandle(env, r, h, file, access, p.path.drive);
}

// 0x3E close BX.
void closeFile(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOrFail(env, r);
  if (!handle) return;
  DosHandle closing = *handle;
  *handle = DosHandle{};
  DosStatus s;
  if (closing.kind == Kind::File) s = env.fs.close(closing.file);
  finish(r, s);
}

// 0x3F read CX bytes from BX into DS:DX; AX = bytes read.
void readFile(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOrFail(env, r);
  if (!handle) return;
  if (handle->kind != Kind::File) {  // no keyboard input through handles: end of file
    r.ax = 0;
    r.setCarry(false);
    return;
  }
  if (handle->access == DosAccess::Write) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  // Only the bytes read are copied, so the buffer is left uncleared: clearing
  // it touched every page of it even when a short file filled a few bytes.
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(r.cx);
  uint16_t done = 0;
  DosStatus s = withDrive(env, handle->drive, kCriticalAreaData, [&] {
    return env.fs.read(handle->file, handle->position, buffer.get(), r.cx, done);
  });
  if (!finish(r, s)) return;
  env.memory.copyIn(Memory::linear(r.ds, r.dx), buffer.get(), done);
  handle->position += done;
  r.ax = done;
}

// 0x40 write CX bytes from DS:DX to BX; AX = bytes written. CX = 0 cuts the
// file at the current position.
void writeFile(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOrFail(env, r);
  if (!handle) return;
  std::vector<uint8_t> buffer(r.cx);
  env.memory.copyOut(Memory::linear(r.ds, r.dx), buffer.data(), buffer.size());
  if (handle->kind != Kind::File) {
    r.ax = r.cx;
    if (!buffer.empty()) {
      if (handle->kind == Kind::Console && env.state.standardOutput) {
        env.state.standardOutput(buffer.data(), buffer.size());
      } else if (handle->kind == Kind::Printer && env.state.printerOutput) {
        r.ax = static_cast<uint16_t>(env.state.printerOutput(buffer.data(), buffer.size()));
      }
    }
    r.setCarry(false);
    return;
  }
  if (handle->access == DosAccess::Read) {
    failWith(r, dos::kAccessDenied);
    return;
  }
  uint16_t done = 0;
  DosStatus s = withDrive(env, handle->drive, kCriticalAreaData | kCriticalWrite, [&] {
    return env.fs.write(handle->file, handle->position, buffer.data(), r.cx, done);
  });
  if (!finish(r, s)) return;
  handle->position += done;
  r.ax = done;
}

// 0x42 seek BX by CX:DX from AL (0 start, 1 current, 2 end); DX:AX = new position.
// Positions are 32-bit and wrap as DOS's do; reading past the end gives 0 bytes.
void seekFile(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOrFail(env, r);
  if (!handle) return;
  uint8_t origin = r.al();
  if (origin > 2) {
    failWith(r, dos::kInvalidFunction);
    return;
  }
  uint32_t offset = (uint32_t{r.cx} << 16) | r.dx;
  uint32_t base = 0;
  if (handle->kind == Kind::File) {
    if (origin == 1) base = handle->position;
    if (origin == 2) {
      DosStatus s = withDrive(env, handle->drive, kCriticalAreaData,
                              [&] { return env.fs.fileSize(handle->file, base); });
      if (!finish(r, s)) return;
    }
    handle->position = base + offset;
  }
  uint32_t position = handle->kind == Kind::File ? handle->position : 0;
  r.ax = position & 0xFFFF;
  r.dx = position >> 16;
  r.setCarry(false);
}

// 0x57: AL = 0 get (CX time, DX date), AL = 1 set, of the file BX.
void fileDateTime(DosFileCallEnv& env, Registers& r) {
  DosHandle* handle = handleOrFail(env, r);
  if (!handle) return;
  if (r.al() > 1) {
    failWith(r, dos::kInvalidFunction);
    return;
  }
  if (handle->kind != Kind::File) {  // devices: 00:00 on 1 January 1980
    if (r.al() == 0) {
      r.cx = 0;
      r.dx = (1 << 5) | 1;
    }
    r.setCarry(false);
    return;
  }
  DosStatus s;
  if (r.al() == 0) {
    uint16_t time = 0, date = 0;
    s = withDrive(env, handle->drive, kCriticalAreaData,
                  [&] { return env.fs.getFileTime(handle->file, time, date); });
    if (s.ok()) {
      r.cx = time;
      r.dx = date;
    }
  } else {
    s = withDrive(env, handle->drive, kCriticalAreaData | kCriticalWrite,
                  [&] { return env.fs.setFileTime(handle->file, r.cx, r.dx); });
  }
  finish(r, s);
}

}  // namespace

uint16_t readDosPath(DosFileCallEnv& env, uint16_t segment, uint16_t offset, bool wildcards,
                     ParsedDosPath& out) {
  std::string text = env.memory.readAsciiz(Memory::linear(segment, offset), kDosMaxPathText);
  uint16_t e =
      parseDosPath(text, env.state.currentDrive, env.state.currentDirectory, wildcards, out);
  if (e) return e;
  if (!env.fs.hasDrive(out.path.drive)) return dos::kPathNotFound;
  return 0;
}

bool handleDosFileCall(DosFileCallEnv& env, Registers& r) {
  switch (r.ah()) {
    case 0x0E: selectDrive(env, r); return true;
    case 0x19: r.setAl(env.state.currentDrive); return true;
    case 0x2E: env.state.verify = r.al() != 0; return true;
    case 0x54: r.setAl(env.state.verify ? 1 : 0); return true;
    case 0x36: diskFreeSpace(env, r); return true;
    case 0x39: makeDirectory(env, r); return true;
    case 0x3A: removeDirectory(env, r); return true;
    case 0x3B: changeDirectory(env, r); return true;
    case 0x3C: createFile(env, r, false); return true;
    case 0x3D: openFile(env, r); return true;
    case 0x3E: closeFile(env, r); return true;
    case 0x3F: readFile(env, r); return true;
    case 0x40: writeFile(env, r); return true;
    case 0x41: deleteFile(env, r); return true;
    case 0x42: seekFile(env, r); return true;
    case 0x43: fileAttributes(env, r); return true;
    case 0x47: currentDirectory(env, r); return true;
    case 0x4E: dosFindFirst(env, r); return true;
    case 0x4F: dosFindNext(env, r); return true;
    case 0x56: renameFile(env, r); return true;
    case 0x57: fileDateTime(env, r); return true;
    case 0x5B: createFile(env, r, true); return true;
    default: return false;
  }
}

void closeProcessFiles(DosFileState& state, DosFileSystem& fs, uint16_t psp) {
  auto it = state.processes.find(psp);
  if (it == state.processes.end()) return;
  for (DosHandle& h : it->second) {
    if (h.kind == Kind::File) fs.close(h.file);
  }
  state.processes.erase(it);
}

}  // namespace qv
