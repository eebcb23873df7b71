// The file, directory and disk functions of INT 0x21, at register level, over a
// DosFileSystem. The machine's INT 0x21 dispatcher calls handleDosFileCall
// (after setting the inside-DOS byte); everything else of DOS is the machine's.
//
// Functions: 0x0E select drive, 0x19 current drive, 0x2E/0x54 set/get verify,
// 0x36 free disk space, 0x39 mkdir, 0x3A rmdir, 0x3B chdir, 0x3C create,
// 0x3D open, 0x3E close, 0x3F read, 0x40 write, 0x41 delete, 0x42 seek,
// 0x43 get/set attributes, 0x47 current directory, 0x4E/0x4F find first/next,
// 0x56 rename, 0x57 get/set file date and time, 0x5B create new file.
// Failure: carry set, AX = DOS error code; success: carry clear.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/platform/dos_fs.h"
#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

// Handles 0-4 are the standard devices; a process may have this many files
// open besides them (handles 5 upwards).
inline constexpr int kDosStandardHandles = 5;
inline constexpr int kDosMaxOpenFiles = 20;
inline constexpr int kDosHandleCount = kDosStandardHandles + kDosMaxOpenFiles;
inline constexpr int kDosDriveCount = 26;

// What a handle of a process refers to: the console (reads give 0 bytes,
// writes go to standard output), the printer (PRN, LPT1-3), a device that
// swallows writes (NUL, AUX, COM1-4), or a file of a drive.
struct DosHandle {
  enum class Kind : uint8_t { Closed, Console, Printer, Null, File };
  Kind kind = Kind::Closed;
  DosFileId file = 0;
  DosAccess access = DosAccess::Read;
  uint8_t drive = 0;
  uint32_t position = 0;
};

using DosHandleTable = std::array<DosHandle, kDosHandleCount>;

// The state of the virtual DOS that outlives a call: one per machine.
struct DosFileState {
  explicit DosFileState(uint8_t drive = 2) : currentDrive(drive) {}

  uint8_t currentDrive;  // 0 = A
  // Per drive, the current directory from the root (upper-case names).
  std::array<std::vector<std::string>, kDosDriveCount> currentDirectory;
  bool verify = false;
  // Bytes written to handles 1 and 2 (and to CON).
  std::function<void(const uint8_t* bytes, size_t count)> standardOutput;
  // Bytes written to handle 4 (and to PRN); returns how many the printer
  // took (fewer end the write short). None: they are dropped.
  std::function<size_t(const uint8_t* bytes, size_t count)> printerOutput;

  // Handle tables by PSP segment, made on a process's first file call.
  std::map<uint16_t, DosHandleTable> processes;
  // Directories of searches; a DTA holds an index into this list.
  std::vector<DosPath> searchDirectories;
  // The entries of the directory the last find first listed, which find next
  // goes on through (a search sees the directory as it was when it began).
  uint32_t listedDirectory = UINT32_MAX;
  std::vector<DosDirEntry> listedEntries;
};

// The answer of the critical-error handler (AL after INT 0x24).
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// INT 0x24 AH bits the virtual DOS passes to the handler.
inline constexpr uint8_t kCriticalWrite = 0x01;          // the failing operation was a write
inline constexpr uint8_t kCriticalAreaDirectory = 0x04;  // bits 1-2: 2 = directory
inline constexpr uint8_t kCriticalAreaData = 0x06;       // bits 1-2: 3 = data
inline constexpr uint8_t kCriticalFailAllowed = 0x08;
inline constexpr uint8_t kCriticalRetryAllowed = 0x10;
inline constexpr uint8_t kCriticalIgnoreAllowed = 0x20;

// One INT 0x21 file call: the machine fills it for the running process.
struct DosFileCallEnv {
  Memory& memory;
  DosFileSystem& fs;
  DosFileState& state;
  FarPtr dta;        // the process's disk transfer area
  uint16_t psp = 0;  // the running process, whose handle table is used
  // Raises INT 0x24 with AH = flags (kCritical...), AL = drive (0 = A), and the
  // low byte of DI = code; returns the handler's answer. Empty: fail.
  std::function<CriticalAnswer(uint8_t code, uint8_t drive, uint8_t flags)> criticalError;
  // Set when the handler answered abort: the machine terminates the process
  // (the call itself has failed with error 83).
  bool abortRequested = false;
};

// Performs the call when AH is one of the functions above and returns true;
// returns false (registers untouched) for any other AH.
bool handleDosFileCall(DosFileCallEnv& env, Registers& r);

// Closes every file of a process (at its termination; not when it stays resident).
void closeProcessFiles(DosFileState& state, DosFileSystem& fs, uint16_t psp);

}  // namespace qv
