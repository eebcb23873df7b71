/*
 * Carries a run-time error from the operation that fails to the program's handler or to a printed
 * report. The failing operation leaves its code in k.errorCode; trapError then either clears it
 * and moves the program counter to the handler, or leaves it set so that reportError can still
 * print it.
 */
#include "kernel/core/errors.h"

#include "kernel/kernel.h"

namespace qv {

// The position is the error code, so entries may not move; a code without text, such as 14, can
// still be trappable.
const std::array<ErrorInfo, kErrorCount> kErrorTable = {{
    {"", false},  // 0: no error
    {"", true},
    {"Too many variables", true},
    {"Out of memory", true},
    {"Variable table corrupt", false},
    {"Internal memory corrupt", false},
    {"Expression too complex", true},
    {"Non-numeric expression", true},
    {"Subscript out of range", true},
    {"Division by zero", true},
    {"Invalid operation", true},  // 10
    {"Overflow", true},
    {"Operation not available in small version", true},
    {"", true},
    {"", true},
    {"", true},
    {"", true},
    {"Break", false},
    {"", false},
    {"", false},
    {"RETURN without GOSUB", false},  // 20
    {"RESUME without error", false},
    {"", false},
    {"No RESUME", false},
    {"", true},
    {"Printer error", true},
    {"Disk error", true},
    {"Invalid file name", true},
    {"File not found", true},
    {"Invalid program file", false},
    {"", true},  // 30
    {"Too many windows", true},
    {"Program size too large", false},
    {"", true},
    {"Invalid FMT() conversion", true},
    {"", true},
    {"DO/REPEAT nested too deep", true},
    {"FOR/NEXT nested too deep", true},
    {"GOSUBs nested too deep", true},
    {"Too many ON KEYs defined", true},
}};

std::string_view errorMessage(uint16_t code) {
  return code < kErrorCount ? kErrorTable[code].message : std::string_view{};
}

bool isTrappable(uint16_t code) {
  return code < kErrorCount && kErrorTable[code].trappable;
}

bool fail(Kernel& k, uint16_t code) {
  k.errorCode = code;
  return false;
}

// ERR, ERL and the resume state are recorded even without a handler; an error inside the handler
// changes none of them, so RESUME still returns to the first failing statement.
bool trapError(Kernel& k) {
  const uint16_t code = k.errorCode;
  if (!isTrappable(code) || k.trap.inHandler || !k.interp.running) return false;
  k.trap.err = code;
  k.trap.erl = k.interp.currentLine;
  k.trap.resumeAddress = k.interp.restartAddress;
  k.trap.resumeForDepth = k.control.committedForDepth;
  if (!k.trap.hasHandler) return false;
  k.trap.inHandler = true;
  // A code left set would send the loop down the error path again after the handler's first
  // opcode.
  k.errorCode = 0;
  k.interp.pc = k.trap.handler;
  return true;
}

std::string errorReportText(uint16_t code, int16_t line, int16_t location) {
  std::string text = "\x05\x01\r\n";
  text += errorMessage(code);
  if (line != 0) text += " at " + std::to_string(line);
  if (location != 0) text += " (" + std::to_string(location) + ")";
  text += "\r\n";
  return text;
}

void reportError(Kernel& k) {
  const std::string text =
      errorReportText(k.errorCode, k.interp.currentLine, k.interp.locationNumber);
  if (k.trap.console) {
    k.trap.console(k, text);
  } else {
    k.trap.report += text;
  }
}

void resetErrorTrap(Kernel& k) {
  k.errorCode = 0;
  k.trap.err = 0;
  k.trap.erl = 0;
  k.trap.inHandler = false;
  k.trap.hasHandler = false;
}

}  // namespace qv
