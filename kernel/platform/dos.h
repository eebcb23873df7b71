// DOS of the virtual PC, version 5.0: the interrupt 0x21 dispatcher with the
// process, memory, vector, PSP, DTA, console, date and time services, the
// terminate interrupt 0x20, the idle interrupt 0x28, the critical-error path
// through 0x24, and the memory arena kept as real memory control blocks.
// File, directory and disk functions are handed to the file-call layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "kernel/platform/contexts.h"
#include "kernel/platform/dos_file_calls.h"
#include "kernel/platform/dos_fs.h"
#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

class Machine;
struct ExecResult;
using ProcessMain = std::function<int(Machine&, std::string_view tail)>;

class Dos {
 public:
  static constexpr uint8_t kMajor = 5, kMinor = 0;
  // Error codes of the memory functions.
  static constexpr uint16_t kMcbDestroyed = 7, kNoMemory = 8, kBadBlock = 9;

  explicit Dos(Machine& m);
  ~Dos();

  void install();

  // Bytes to DOS standard output (the console device): the host's output.
  void standardOutput(std::string_view bytes);
  // Waits for a key as the DOS console does: polls the keyboard services
  // (0x16 function 0x01, then 0x00 to read) and between polls calls the idle
  // interrupt 0x28 and lets the machine idle. Returns the BIOS word.
  uint16_t readConsoleKey();

  // Interrupt 0x21, function in AH. Sets the inside-DOS byte around it.
  void service(Registers& r);

  // --- State the kernel reads and switches --------------------------------
  FarPtr inDosAddress() const;
  uint8_t inDos() const;
  void setInDos(uint8_t v);
  uint16_t currentPsp() const { return psp_; }
  void setCurrentPsp(uint16_t psp) { psp_ = psp; }
  FarPtr dta() const { return dta_; }
  void setDta(FarPtr dta) { dta_ = dta; }
  bool breakChecking() const { return breakCheck_; }

  // --- Memory arena (paragraphs) ------------------------------------------
  // Returns the block's segment (past its control block), or 0 with the
  // largest free size in `largest`.
  uint16_t allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest);
  uint16_t release(uint16_t segment);  // 0 or an error code
  uint16_t resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  uint16_t largestFree() const;
  void releaseOwnedBy(uint16_t psp);

  // --- Processes --------------------------------------------------------------
  ExecResult exec(const ProcessMain& main, std::string_view tail, bool primary);
  // Function 0x4C for the current process; never returns (the calling
  // context unwinds).
  [[noreturn]] void terminate(uint8_t code, uint8_t type = 0);
  // Function 0x31: keep `paragraphs` of the current process's block; the
  // starter continues. Returns when some context switches back to the caller.
  void stayResident(uint16_t paragraphs, uint8_t code);

  // --- Critical error ---------------------------------------------------------
  // Calls interrupt 0x24 with the DOS critical-error code (DI), the error
  // information (AH) and the drive (AL); returns the handler's answer. On
  // Abort the caller fails its function and then ends the process (terminate).
  CriticalAnswer criticalError(uint8_t errorCode, uint8_t info, uint8_t drive);

  // The drives behind the file, directory and disk functions (not owned).
  // Without them those functions fail with error 1 (invalid function).
  void setFileSystem(DosFileSystem* fs);
  DosFileState* fileState() { return fileState_.get(); }

 private:
  struct Process;
  bool serviceOwn(Registers& r);
  void memoryCall(Registers& r);
  void processEnd(Process& p, uint8_t code, bool resident);
  Process* processOf(uint16_t psp);
  void buildPsp(uint16_t psp, uint16_t parent, uint16_t top, std::string_view tail);

  Machine& m_;
  uint16_t psp_ = 0;
  FarPtr dta_{};
  bool breakCheck_ = false;
  uint8_t lastExit_ = 0, lastExitType_ = 0;
  bool fileCall(Registers& r);
  DosFileSystem* fs_ = nullptr;
  std::unique_ptr<DosFileState> fileState_;
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace qv
