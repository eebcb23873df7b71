// Run-time errors: the 40 codes with their messages and trappability, the error
// trap state (ON ERROR, ERR, ERL, RESUME) and the error report.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

struct Kernel;

namespace err {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kTooManyVariables = 2;
inline constexpr uint16_t kOutOfMemory = 3;
inline constexpr uint16_t kVariableTableCorrupt = 4;
inline constexpr uint16_t kInternalMemoryCorrupt = 5;
inline constexpr uint16_t kExpressionTooComplex = 6;
inline constexpr uint16_t kNonNumeric = 7;
inline constexpr uint16_t kSubscriptOutOfRange = 8;
inline constexpr uint16_t kDivisionByZero = 9;
inline constexpr uint16_t kInvalidOperation = 10;
inline constexpr uint16_t kOverflow = 11;
inline constexpr uint16_t kNotInSmallEdition = 12;
inline constexpr uint16_t kExitForWithoutFor = 14;
inline constexpr uint16_t kBreak = 17;
inline constexpr uint16_t kNextWithoutFor = 19;
inline constexpr uint16_t kReturnWithoutGosub = 20;
inline constexpr uint16_t kResumeWithoutError = 21;
inline constexpr uint16_t kNoResume = 23;
inline constexpr uint16_t kPrinterError = 25;
inline constexpr uint16_t kDiskError = 26;
inline constexpr uint16_t kInvalidFileName = 27;
inline constexpr uint16_t kFileNotFound = 28;
inline constexpr uint16_t kInvalidProgramFile = 29;
inline constexpr uint16_t kTooManyWindows = 31;
inline constexpr uint16_t kProgramTooLarge = 32;
inline constexpr uint16_t kInvalidFmtConversion = 34;
inline constexpr uint16_t kDoRepeatTooDeep = 36;
inline constexpr uint16_t kForNextTooDeep = 37;
inline constexpr uint16_t kGosubTooDeep = 38;
inline constexpr uint16_t kTooManyOnKeys = 39;
}  // namespace err

inline constexpr int kErrorCount = 40;

struct ErrorInfo {
  std::string_view message;  // empty for a code without text
  bool trappable;
};

extern const std::array<ErrorInfo, kErrorCount> kErrorTable;

// The message of `code`; empty for codes without text and codes outside the table.
std::string_view errorMessage(uint16_t code);
bool isTrappable(uint16_t code);

// Sets the error code and returns false, so a failing operation can `return fail(k, code);`.
bool fail(Kernel& k, uint16_t code);

struct ErrorTrapState {
  bool hasHandler = false;  // ON ERROR GOTO in force
  uint16_t handler = 0;
  bool inHandler = false;
  uint16_t err = 0;  // ERR
  int16_t erl = 0;   // ERL
  uint16_t resumeAddress = 0;
  uint16_t resumeForDepth = 0;
  // Where error reports go: the console output of the current window once it
  // is connected; until then they collect in `report`, where tests read them.
  std::function<void(Kernel&, std::string_view)> console;
  std::string report;
};

// Offers the pending error to the program's handler. True when the handler took
// it (error code cleared, program counter at the handler).
bool trapError(Kernel& k);

// Writes the report of the pending error code.
void reportError(Kernel& k);

// The bytes of the report of `code` at `line` and `location`.
std::string errorReportText(uint16_t code, int16_t line, int16_t location);

// Clears ERR, ERL, the in-handler flag and the handler (run reset).
void resetErrorTrap(Kernel& k);

}  // namespace qv
