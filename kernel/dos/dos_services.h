// The kernel's DOS layer for the program's file, directory and disk work: the
// DOS call with critical-error capture, the DOS error word (k.dos.errorWord)
// every service leaves its result in, the table of files the program opened,
// the file primitives, the directory search and the copy and rename work.
//
// Names reach DOS from the text work buffer (popText) or from the second name
// buffer; they are copied into a scratch area of the kernel's data segment just
// before each call. Buffers are offsets in the kernel's data segment.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dos/dos_services_state.h"

namespace qv {

struct Kernel;
struct Registers;

// --- The DOS call --------------------------------------------------------------

// INT 0x21 with the registers prepared. A critical error during the call makes
// it fail (carry set) with AX = 100 + the critical-error code. Without a
// machine every call fails with error 1. Returns true on success.
bool dosCall(Kernel& k, Registers& r);
// dosCall, then the DOS error word: 0 or the error.
bool dosService(Kernel& k, Registers& r);

// --- Open-file table -----------------------------------------------------------

// openOrCreate of the name in the work buffer and the handle appended; 20 open:
// error word 4 and -1.
uint16_t addOpenFile(Kernel& k, uint16_t mode);
// Closes the handle if the table holds it (else error word 6).
void removeOpenFile(Kernel& k, uint16_t handle);
// Closes every file of the table, last first (nothing in keepMode).
void closeOpenFiles(Kernel& k);

// --- File primitives -----------------------------------------------------------

// DOS open with the low byte of the mode; a write mode creates a missing file.
// The handle, or 0xFFFF with the error word set.
uint16_t openOrCreate(Kernel& k, uint16_t mode);
void closeHandle(Kernel& k, uint16_t handle);
// Reads up to count bytes into the data segment at buffer; count becomes the
// number read. Position -2: the current one.
bool readAt(Kernel& k, uint16_t handle, int32_t position, uint16_t buffer, uint16_t& count);
// Position -2 current, -1 end; a count of 0 cuts the file there. A short write
// sets the error word to 65535.
bool writeAt(Kernel& k, uint16_t handle, int32_t position, uint16_t buffer, uint16_t count);
// The length of the handle's file, its position kept; the error word is not
// touched (false when DOS cannot tell, as for a device).
bool handleLength(Kernel& k, uint16_t handle, uint32_t& length);
// Cuts the handle's file back to `length` when it has grown past it (what a
// failed write left); the error word is not touched.
void cutBack(Kernel& k, uint16_t handle, uint32_t length);

// --- Directory search ------------------------------------------------------------

// DOS find first of the name in the work buffer; success sets search pending.
void findFirst(Kernel& k, uint16_t attribute);
// The next entry's name into `name`, its fields into the last directory entry.
bool nextEntry(Kernel& k, std::string& name);

// --- Other services (names from the work buffer) -------------------------------

void changeDirectory(Kernel& k);
void makeDirectory(Kernel& k);
void removeDirectory(Kernel& k);
void deleteFile(Kernel& k);
// The attribute word, or -1.
int32_t getAttributes(Kernel& k);
void setAttributes(Kernel& k, uint16_t attribute);
// Open read-only, get the date and time words, close; decoded into the date and
// time fields.
bool getFileDateTime(Kernel& k);
bool getFileLength(Kernel& k, uint32_t& length);
std::string getCurrentDirectory(Kernel& k);
std::string getCurrentDrive(Kernel& k);
void selectDrive(Kernel& k, uint8_t drive);  // 0 = A
// Free bytes of a drive (1 = A).
bool getDiskSpace(Kernel& k, uint8_t drive, uint32_t& bytes);
bool getVerify(Kernel& k);
void setVerify(Kernel& k, bool on);

void decodeFileTime(Kernel& k, uint16_t time);
void decodeFileDate(Kernel& k, uint16_t date);

// --- Copy and rename -----------------------------------------------------------

// Pops the destination (popText, cut to 149) and the source (popString, cut to
// 140, into the second name buffer).
bool popTwoNames(Kernel& k);
// Source in the second name buffer, destination in the work buffer. A copy
// that fails once the destination is made removes it.
void copyFile(Kernel& k);
void renameFile(Kernel& k);

// Pops a drive text: its first character must be a letter (error 10 otherwise);
// the drive number, 0 = A.
bool popDrive(Kernel& k, uint8_t& drive);

// The run reset of this layer: error word 0, no search pending, no last entry.
void resetDosServices(Kernel& k);

}  // namespace qv
