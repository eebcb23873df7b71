// Helpers the INT 0x21 file functions share: reading path operands, the
// critical-error retry loop, setting the result registers.
#pragma once

#include <cstdint>

#include "kernel/platform/dos_file_calls.h"
#include "kernel/platform/dos_path.h"

namespace qv {

inline constexpr uint8_t kCriticalAnswersAllowed =
    kCriticalFailAllowed | kCriticalRetryAllowed | kCriticalIgnoreAllowed;

// Runs `op` (returning DosStatus) until its drive answers. While the drive
// fails the critical error is raised: retry runs `op` again, ignore goes on
// with the error the operation had without the drive (none for a read or write
// fault: the bytes moved count), fail and abort give error 83, abort also
// tells the machine to end the process.
template <class Op>
DosStatus withDrive(DosFileCallEnv& env, uint8_t drive, uint8_t flags, Op&& op) {
  for (;;) {
    DosStatus s = op();
    if (!s.critical) return s;
    CriticalAnswer answer = CriticalAnswer::Fail;
    if (env.criticalError) {
      answer = env.criticalError(s.criticalCode, drive, flags | kCriticalAnswersAllowed);
    }
    switch (answer) {
      case CriticalAnswer::Retry: continue;
      case CriticalAnswer::Ignore: return DosStatus::fail(s.error);
      case CriticalAnswer::Abort:
        env.abortRequested = true;
        return DosStatus::fail(dos::kFailOnInt24);
      default: return DosStatus::fail(dos::kFailOnInt24);
    }
  }
}

// Carry and AX from a status; true on success.
inline bool finish(Registers& r, const DosStatus& s) {
  r.setCarry(!s.ok());
  if (!s.ok()) r.ax = s.error;
  return s.ok();
}
inline bool failWith(Registers& r, uint16_t error) {
  return finish(r, DosStatus::fail(error));
}

// The path text at seg:off parsed against the current drive and directories;
// a drive that is not mapped is path not found.
uint16_t readDosPath(DosFileCallEnv& env, uint16_t segment, uint16_t offset, bool wildcards,
                     ParsedDosPath& out);

// The path and drive functions (dos_directory_calls.cpp).
void selectDrive(DosFileCallEnv& env, Registers& r);       // 0x0E
void diskFreeSpace(DosFileCallEnv& env, Registers& r);     // 0x36
void makeDirectory(DosFileCallEnv& env, Registers& r);     // 0x39
void removeDirectory(DosFileCallEnv& env, Registers& r);   // 0x3A
void changeDirectory(DosFileCallEnv& env, Registers& r);   // 0x3B
void deleteFile(DosFileCallEnv& env, Registers& r);        // 0x41
void fileAttributes(DosFileCallEnv& env, Registers& r);    // 0x43
void currentDirectory(DosFileCallEnv& env, Registers& r);  // 0x47
void renameFile(DosFileCallEnv& env, Registers& r);        // 0x56

// Find first (0x4E) and find next (0x4F), dos_search.cpp.
void dosFindFirst(DosFileCallEnv& env, Registers& r);
void dosFindNext(DosFileCallEnv& env, Registers& r);

}  // namespace qv
