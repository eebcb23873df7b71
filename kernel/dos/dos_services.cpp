/*
 * Carries out file, directory and disk requests by loading a register set, raising INT 0x21 and
 * turning the result into return values and the shared error word. dosCall makes the bare call,
 * while dosService also records its outcome. Helpers used in cleanup or probing go through
 * dosCall, so they cannot overwrite an error already recorded. Names are copied to scratch memory
 * again for each request, because that memory also receives path text and copied file data. A
 * directory search spans calls: findFirst leaves its match in DOS's transfer area and nextEntry
 * picks it up from there.
 */
#include "kernel/dos/dos_services.h"

#include <algorithm>

#include "kernel/core/data_segment.h"
#include "kernel/core/errors.h"
#include "kernel/core/number_text.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/dos_fs.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

constexpr uint16_t kNoHandle = 0xFFFF;

// Writes text.size() + 1 bytes, counting the terminating zero, and does not check the length. The
// caller must keep the text short enough for the area at offset.
void putText(Kernel& k, uint16_t offset, std::string_view text) {
  k.mem.copyIn(Memory::linear(k.dataSegment, offset), text.data(), text.size());
  k.mem.write8(k.dataSegment, static_cast<uint16_t>(offset + text.size()), 0);
}

// Registers with DS:DX at the work buffer's name.
Registers named(Kernel& k, uint16_t ax) {
  putText(k, dseg::kScratch, workText(k));
  Registers r;
  r.ax = ax;
  r.ds = r.es = k.dataSegment;
  r.dx = dseg::kScratch;
  return r;
}

// DS is preset to the data segment, so callers that transfer data only add an offset in DX and a
// count in CX.
Registers onHandle(Kernel& k, uint16_t ax, uint16_t handle) {
  Registers r;
  r.ax = ax;
  r.bx = handle;
  r.ds = r.es = k.dataSegment;
  return r;
}

// Success stores 0 and so wipes an earlier error. A step that must preserve the word has to use
// dosCall or save the word first.
void setError(Kernel& k, const Registers& r, bool ok) {
  k.dos.errorWord = ok ? 0 : r.ax;
}

// Moves the file pointer: method 0 from the start, 2 from the end.
bool seek(Kernel& k, uint16_t handle, uint8_t method, uint32_t offset, uint32_t* result = nullptr) {
  // The method travels in AL, so method 2 gives AX = 0x4202. The offset is split over CX:DX:
  // 0x00012345 becomes CX = 1, DX = 0x2345, and the new position returns in DX:AX.
  Registers r = onHandle(k, static_cast<uint16_t>(0x4200 | method), handle);
  r.cx = static_cast<uint16_t>(offset >> 16);
  r.dx = static_cast<uint16_t>(offset & 0xFFFF);
  const bool ok = dosService(k, r);
  if (ok && result) *result = (uint32_t{r.dx} << 16) | r.ax;
  return ok;
}

// DOS is asked for the transfer area each time, so a search result is read from wherever the area
// is now.
FarPtr currentDta(Kernel& k) {
  Registers r;
  r.ax = 0x2F00;
  dosCall(k, r);
  return {r.es, r.bx};
}

// Opens the work buffer's name for reading; the handle or kNoHandle.
uint16_t openRead(Kernel& k) {
  Registers r = named(k, 0x3D00);
  return dosService(k, r) ? r.ax : kNoHandle;
}

// The close result is dropped so that the error word still describes the operation before it.
void closeQuietly(Kernel& k, uint16_t handle) {
  Registers r = onHandle(k, 0x3E00, handle);
  dosCall(k, r);
}

bool getDateTimeWords(Kernel& k, uint16_t handle, uint16_t& time, uint16_t& date) {
  Registers r = onHandle(k, 0x5700, handle);
  if (!dosService(k, r)) return false;
  time = r.cx;
  date = r.dx;
  return true;
}

}  // namespace

bool dosCall(Kernel& k, Registers& r) {
  if (!k.machine) {
    r.ax = dos::kInvalidFunction;
    r.setCarry(true);
    return false;
  }
  // Cleared first, so a code left from an earlier call cannot be blamed on this one.
  k.resident.criticalErrorCode = 0;
  // Some DOS functions leave carry alone on success, so a stale carry would look like a failure.
  r.setCarry(false);
  k.machine->interrupt(0x21, r);
  // A critical error overrides what DOS returned, even with carry clear. The stored code goes into
  // AX unchanged and is then cleared, so it is reported once.
  if (k.resident.criticalErrorCode != 0) {
    r.ax = k.resident.criticalErrorCode;
    k.resident.criticalErrorCode = 0;
    r.setCarry(true);
  }
  return !r.carry();
}

bool dosService(Kernel& k, Registers& r) {
  const bool ok = dosCall(k, r);
  setError(k, r, ok);
  return ok;
}

// --- Open-file table -----------------------------------------------------------

uint16_t addOpenFile(Kernel& k, uint16_t mode) {
  DosServicesState& s = k.services.dos;
  // Tested before the open, so a full table never leaves behind an open handle that nothing
  // tracks.
  if (s.openCount >= kOpenFileMax) {
    k.dos.errorWord = doserr::kTableFull;
    return kNoHandle;
  }
  const uint16_t handle = openOrCreate(k, mode);
  if (handle != kNoHandle) s.openFiles[s.openCount++] = handle;
  return handle;
}

void removeOpenFile(Kernel& k, uint16_t handle) {
  DosServicesState& s = k.services.dos;
  for (int i = s.openCount - 1; i >= 0; --i) {
    if (s.openFiles[i] != handle) continue;
    // The last entry fills the gap, so the order is not kept: removing 5 from {5, 6, 7} leaves {7,
    // 6}. The entry is gone before the close, whether or not DOS accepts that close.
    s.openFiles[i] = s.openFiles[s.openCount - 1];
    --s.openCount;
    closeHandle(k, handle);
    return;
  }
  k.dos.errorWord = doserr::kNotInTable;
}

void closeOpenFiles(Kernel& k) {
  if (k.program.keepMode) return;
  DosServicesState& s = k.services.dos;
  // Gives an empty table a result of 0; otherwise each close overwrites the word and the final one
  // decides it.
  k.dos.errorWord = 0;
  while (s.openCount > 0) closeHandle(k, s.openFiles[--s.openCount]);
}

// --- File primitives -----------------------------------------------------------

uint16_t openOrCreate(Kernel& k, uint16_t mode) {
  const uint8_t access = mode & 0xFF;
  Registers r = named(k, static_cast<uint16_t>(0x3D00 | access));
  if (dosService(k, r)) return r.ax;
  const uint16_t error = r.ax;
  // Creating is tried only after errors that fit a missing file. Function 0x3C empties an existing
  // file, so going on after, say, access denied could destroy data. Access 0 is a plain read and
  // never creates.
  if (access == 0 || (error != dos::kInvalidFunction && error != dos::kFileNotFound &&
                      error != dos::kPathNotFound))
    return kNoHandle;
  r = named(k, 0x3C00);
  r.cx = 0;
  return dosService(k, r) ? r.ax : kNoHandle;
}

void closeHandle(Kernel& k, uint16_t handle) {
  Registers r = onHandle(k, 0x3E00, handle);
  dosService(k, r);
}

bool readAt(Kernel& k, uint16_t handle, int32_t position, uint16_t buffer, uint16_t& count) {
  // Succeeds without calling DOS at all: the file pointer stays put and the handle is not checked.
  if (count == 0) {
    k.dos.errorWord = 0;
    return true;
  }
  if (position != kPositionCurrent && !seek(k, handle, 0, static_cast<uint32_t>(position))) {
    count = 0;
    return false;
  }
  Registers r = onHandle(k, 0x3F00, handle);
  r.cx = count;
  r.dx = buffer;
  const bool ok = dosService(k, r);
  // At the end of the file DOS succeeds with AX = 0, so a true result with count 0 means there was
  // nothing left to read.
  count = ok ? r.ax : 0;
  return ok;
}

bool writeAt(Kernel& k, uint16_t handle, int32_t position, uint16_t buffer, uint16_t count) {
  if (position == kPositionEnd) {
    if (!seek(k, handle, 2, 0)) return false;
  } else if (position != kPositionCurrent) {
    if (!seek(k, handle, 0, static_cast<uint32_t>(position))) return false;
  }
  Registers r = onHandle(k, 0x4000, handle);
  r.cx = count;
  r.dx = buffer;
  if (!dosService(k, r)) return false;
  // DOS reports a full disk as success with a smaller AX: asking for 512 and getting 200 fails
  // here. A count of 0 returns 0 and passes.
  if (r.ax < count) {
    k.dos.errorWord = doserr::kShortWrite;
    return false;
  }
  return true;
}

bool handleLength(Kernel& k, uint16_t handle, uint32_t& length) {
  // Repeats the work of seek through dosCall, because seek would overwrite the error word.
  auto quietSeek = [&](uint8_t method, uint32_t offset, uint32_t& result) {
    Registers r = onHandle(k, static_cast<uint16_t>(0x4200 | method), handle);
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset & 0xFFFF);
    if (!dosCall(k, r)) return false;
    result = (uint32_t{r.dx} << 16) | r.ax;
    return true;
  };
  uint32_t here = 0, ignored = 0;
  // The order matters: method 1 reads the current position, method 2 finds the end, method 0 goes
  // back. At position 100 of a 5000-byte file, here is 100, length is 5000 and the pointer returns
  // to 100.
  return quietSeek(1, 0, here) && quietSeek(2, 0, length) && quietSeek(0, here, ignored);
}

void cutBack(Kernel& k, uint16_t handle, uint32_t length) {
  uint32_t now = 0;
  // A file already at or below length is left alone, since an empty write past the end would
  // extend it instead.
  if (!handleLength(k, handle, now) || now <= length) return;
  Registers r = onHandle(k, 0x4200, handle);
  r.cx = static_cast<uint16_t>(length >> 16);
  r.dx = static_cast<uint16_t>(length & 0xFFFF);
  if (!dosCall(k, r)) return;
  r = onHandle(k, 0x4000, handle);
  r.cx = 0;  // a write of nothing cuts the file here
  dosCall(k, r);
}

// --- Directory search ------------------------------------------------------------

void findFirst(Kernel& k, uint16_t attribute) {
  Registers r = named(k, 0x4E00);
  r.cx = attribute;
  // A failed search leaves no first match behind.
  k.services.dos.searchPending = dosService(k, r) ? 1 : 0;
}

bool nextEntry(Kernel& k, std::string& name) {
  DosServicesState& s = k.services.dos;
  // The first match is already in the transfer area, so it is consumed without a call; later
  // entries need function 0x4F. When that fails, name and lastEntry keep their previous values.
  if (s.searchPending) {
    s.searchPending = 0;
  } else {
    Registers r;
    r.ax = 0x4F00;
    if (!dosService(k, r)) return false;
  }
  const uint32_t dta = Memory::linear(currentDta(k));
  s.lastEntry.attribute = k.mem.read8(dta + dos::dta::kAttribute);
  s.lastEntry.time = k.mem.read16(dta + dos::dta::kTime);
  s.lastEntry.date = k.mem.read16(dta + dos::dta::kDate);
  s.lastEntry.size = k.mem.read32(dta + dos::dta::kSize);
  name.clear();
  for (uint16_t i = 0; i < dos::dta::kNameLength; ++i) {
    const char c = static_cast<char>(k.mem.read8(dta + dos::dta::kName + i));
    if (c == 0) break;
    name.push_back(c);
  }
  // The pending path makes no recorded call, so an error from another service could otherwise
  // still be showing.
  k.dos.errorWord = 0;
  return true;
}

// --- Other services ------------------------------------------------------------

void changeDirectory(Kernel& k) {
  Registers r = named(k, 0x3B00);
  dosService(k, r);
}

void makeDirectory(Kernel& k) {
  Registers r = named(k, 0x3900);
  dosService(k, r);
}

void removeDirectory(Kernel& k) {
  Registers r = named(k, 0x3A00);
  dosService(k, r);
}

void deleteFile(Kernel& k) {
  Registers r = named(k, 0x4100);
  dosService(k, r);
}

int32_t getAttributes(Kernel& k) {
  Registers r = named(k, 0x4300);
  // Widened to 32 bits so that -1 stays distinct from every 16-bit attribute word.
  return dosService(k, r) ? int32_t{r.cx} : -1;
}

void setAttributes(Kernel& k, uint16_t attribute) {
  Registers r = named(k, 0x4301);
  r.cx = attribute;
  dosService(k, r);
}

void decodeFileTime(Kernel& k, uint16_t time) {
  DateTimeFields& f = k.services.dos.dateTime;
  // Hours take the top 5 bits, minutes 6 and seconds the low 5 in steps of two: 0x6CCF gives 13,
  // 38 and 2 * 15 = 30.
  f.hours = time >> 11;
  f.minutes = (time >> 5) & 0x3F;
  f.seconds = static_cast<uint16_t>(2 * (time & 0x1F));
}

void decodeFileDate(Kernel& k, uint16_t date) {
  DateTimeFields& f = k.services.dos.dateTime;
  // The year counts from 1980 in the top 7 bits, followed by 4 bits of month and 5 of day: 0x586F
  // gives 1980 + 44 = 2024, month 3, day 15.
  f.year = static_cast<uint16_t>(1980 + (date >> 9));
  f.month = (date >> 5) & 0x0F;
  f.day = date & 0x1F;
}

bool getFileDateTime(Kernel& k) {
  const uint16_t handle = openRead(k);
  if (handle == kNoHandle) return false;
  uint16_t time = 0, date = 0;
  const bool ok = getDateTimeWords(k, handle, time, date);
  // Closed before ok is tested, so neither outcome leaks the handle.
  closeQuietly(k, handle);
  if (!ok) return false;
  decodeFileTime(k, time);
  decodeFileDate(k, date);
  k.dos.errorWord = 0;
  return true;
}

bool getFileLength(Kernel& k, uint32_t& length) {
  const uint16_t handle = openRead(k);
  if (handle == kNoHandle) return false;
  const bool ok = seek(k, handle, 2, 0, &length);
  closeQuietly(k, handle);
  if (ok) k.dos.errorWord = 0;
  return ok;
}

std::string getCurrentDirectory(Kernel& k) {
  constexpr uint16_t kPathMax = 64;
  Registers r;
  r.ax = 0x4700;
  // Drive 0 means the current drive here, unlike function 0x0E, where 0 is A.
  r.dx = 0;
  r.ds = k.dataSegment;
  r.si = dseg::kScratch;
  k.mem.write8(k.dataSegment, dseg::kScratch, 0);
  if (!dosService(k, r)) return {};
  // DOS returns the path without its leading backslash, so the root directory comes back as just
  // this character.
  std::string path = "\\";
  for (uint16_t i = 0; i < kPathMax; ++i) {
    const char c = static_cast<char>(k.mem.read8(k.dataSegment, dseg::kScratch + i));
    if (c == 0) break;
    path.push_back(c);
  }
  return path;
}

std::string getCurrentDrive(Kernel& k) {
  Registers r;
  r.ax = 0x1900;
  dosService(k, r);
  return {static_cast<char>('A' + r.al()), ':'};
}

void selectDrive(Kernel& k, uint8_t drive) {
  Registers r;
  r.ax = 0x0E00;
  r.dx = drive;
  dosCall(k, r);
  // Function 0x0E does not report a bad drive, so the current drive is read back and compared with
  // the one requested.
  r = Registers{};
  r.ax = 0x1900;
  dosCall(k, r);
  k.dos.errorWord = r.al() == drive ? 0 : doserr::kInvalidDrive;
}

bool getDiskSpace(Kernel& k, uint8_t drive, uint32_t& bytes) {
  Registers r;
  r.ax = 0x3600;
  r.dx = drive;
  if (!dosCall(k, r)) {
    k.dos.errorWord = r.ax;
    return false;
  }
  // An invalid drive is signalled by AX = 0xFFFF rather than by carry, so it needs its own test.
  if (r.ax == 0xFFFF) {
    k.dos.errorWord = doserr::kInvalidDrive;
    return false;
  }
  k.dos.errorWord = 0;
  // Sectors per cluster times free clusters times bytes per sector: 4 * 1000 * 512 = 2048000.
  // Widening the first factor keeps the whole product in 32 bits.
  bytes = uint32_t{r.ax} * r.bx * r.cx;
  return true;
}

bool getVerify(Kernel& k) {
  Registers r;
  r.ax = 0x5400;
  dosCall(k, r);
  return r.al() != 0;
}

void setVerify(Kernel& k, bool on) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x2E00 | (on ? 1 : 0));
  r.dx = 0;
  dosCall(k, r);
}

// --- Copy and rename -----------------------------------------------------------

bool popTwoNames(Kernel& k) {
  // The destination was pushed last, so it comes off first.
  if (!popText(k)) return false;
  if (k.numbers.workLength > kDestinationNameMax) {
    k.numbers.workLength = kDestinationNameMax;
    k.numbers.workBuffer[kDestinationNameMax] = '\0';
  }
  if (!popString(k)) return false;
  const uint16_t length = std::min<uint16_t>(k.opA.stringLength, kSecondNameMax);
  k.services.dos.secondName = length ? textAt(k, k.opA.stringAddress, length) : std::string();
  return true;
}

void copyFile(Kernel& k) {
  DosServicesState& s = k.services.dos;
  auto withSource = [&](uint16_t ax) {
    putText(k, dseg::kSecondScratch, s.secondName);
    Registers r;
    r.ax = ax;
    r.ds = r.es = k.dataSegment;
    r.dx = dseg::kSecondScratch;
    return r;
  };
  Registers r = withSource(0x3D00);
  // The source is opened before the destination is touched, so a missing source costs the user
  // nothing.
  if (!dosService(k, r)) return;
  const uint16_t source = r.ax;

  r = named(k, 0x4100);
  // Not finding an old destination is the normal case; dosCall keeps that out of the error word.
  // Any other refusal ends the copy.
  if (!dosCall(k, r) && r.ax != dos::kFileNotFound) {
    k.dos.errorWord = r.ax;
    closeQuietly(k, source);
    return;
  }
  r = withSource(0x4300);
  if (!dosService(k, r)) {
    closeQuietly(k, source);
    return;
  }
  const uint16_t attributes = r.cx;
  r = named(k, 0x3C00);
  r.cx = attributes;
  if (!dosService(k, r)) {
    closeQuietly(k, source);
    return;
  }
  const uint16_t destination = r.ax;

  // Compacting comes before heapEnd and freeSpace are read, because it can change both. Free heap
  // space then serves as the transfer buffer, with the scratch area as the fallback for 300 bytes
  // or less.
  compactHeap(k);
  uint16_t buffer = dseg::kScratch;
  uint16_t size = kCopyBufferMin;
  if (k.vars.freeSpace() > kCopyBufferMin) {
    buffer = k.vars.heapEnd;
    size = k.vars.freeSpace();
  }
  k.dos.errorWord = 0;
  for (;;) {
    r = onHandle(k, 0x3F00, source);
    r.cx = size;
    r.dx = buffer;
    if (!dosService(k, r)) break;
    const uint16_t got = r.ax;
    if (got == 0) break;
    r = onHandle(k, 0x4000, destination);
    r.cx = got;
    r.dx = buffer;
    if (!dosService(k, r)) break;
    if (r.ax < got) {
      k.dos.errorWord = doserr::kShortWrite;
      break;
    }
    // A short read marks the end of the file and saves a call. With size 1000, a 2500-byte file
    // moves as 1000, 1000, 500 and stops here; a 2000-byte file needs a third read that returns 0.
    if (got < size) break;
  }
  uint16_t time = 0, date = 0;
  // Saved because getDateTimeWords records its own result, which would turn a failed copy into a
  // success. The stamp is set after the last write, which would otherwise change it.
  const uint16_t error = k.dos.errorWord;
  if (getDateTimeWords(k, source, time, date)) {
    r = onHandle(k, 0x5701, destination);
    r.cx = time;
    r.dx = date;
    dosCall(k, r);
  }
  k.dos.errorWord = error;
  closeQuietly(k, destination);
  closeQuietly(k, source);
  // A copy that failed half-way (a full disk) leaves no destination behind.
  if (error != 0) {
    // The name is copied in again because the scratch area may have held file data. dosCall keeps
    // the original error in place.
    r = named(k, 0x4100);
    dosCall(k, r);
  }
}

void renameFile(Kernel& k) {
  // DOS needs both names at once, the old one at DS:DX and the new one at ES:DI, hence two
  // separate scratch areas.
  putText(k, dseg::kSecondScratch, k.services.dos.secondName);
  putText(k, dseg::kScratch, workText(k));
  Registers r;
  r.ax = 0x5600;
  r.ds = r.es = k.dataSegment;
  r.dx = dseg::kSecondScratch;
  r.di = dseg::kScratch;
  dosService(k, r);
}

bool popDrive(Kernel& k, uint8_t& drive) {
  if (!popString(k)) return false;
  // An empty text yields 0, which fails the letter test below. Only the first character counts, so
  // "b:\\x" gives drive 1.
  const char first = k.opA.stringLength ? static_cast<char>(*dataAt(k, k.opA.stringAddress)) : 0;
  const char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
  if (upper < 'A' || upper > 'Z') return fail(k, err::kInvalidOperation);
  drive = static_cast<uint8_t>(upper - 'A');
  return true;
}

// The open-file table, the date and time fields and the second name are left as they are.
void resetDosServices(Kernel& k) {
  k.dos.errorWord = 0;
  k.services.dos.searchPending = 0;
  k.services.dos.lastEntry = DirectoryEntryFields{};
}

}  // namespace qv
