// The kernel's door to DOS for the program loader and the program statements:
// open for reading, absolute seek, read into virtual memory, close, each with
// the DOS error code of a failure, closing the program's files and writing to
// standard output. Every DOS access of core goes through here; the kernel's
// DOS client (kernel/dos/dos_call.cpp) implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

struct Kernel;

// The DOS file functions as the loader needs them. Each returns 0 or the DOS
// error code (2 file not found, 3 path not found, 5 access denied, 6 invalid handle...).
class DosFiles {
 public:
  virtual ~DosFiles() = default;
  virtual uint16_t openRead(const std::string& name, uint16_t& handle) = 0;
  virtual uint16_t seek(uint16_t handle, uint32_t offset) = 0;
  // Reads up to `count` bytes to the linear address `buffer` of the virtual PC.
  virtual uint16_t read(uint16_t handle, uint32_t buffer, uint16_t count, uint16_t& got) = 0;
  virtual void close(uint16_t handle) = 0;
};

struct DosState {
  // A stand-in for the DOS file functions (tests); without it the loader calls
  // INT 0x21 of the machine, and without a machine every open fails.
  DosFiles* files = nullptr;
  uint16_t errorWord = 0;  // result of the last DOS file, disk or device service
  // Called by closeAllFiles after the open-file table is closed (tests count it).
  std::function<void(Kernel&)> closeAll;
  // Text the kernel wrote to DOS standard output (also written through DOS).
  std::string output;
};

uint16_t dosOpenRead(Kernel& k, const std::string& name, uint16_t& handle);
uint16_t dosSeek(Kernel& k, uint16_t handle, uint32_t offset);
uint16_t dosRead(Kernel& k, uint16_t handle, uint32_t buffer, uint16_t count, uint16_t& got);
void dosClose(Kernel& k, uint16_t handle);
void closeAllFiles(Kernel& k);
void dosWrite(Kernel& k, const std::string& text);
// The same, not kept in DosState::output: a console run's stream.
void writeStandardOutput(Kernel& k, std::string_view text);

}  // namespace qv
