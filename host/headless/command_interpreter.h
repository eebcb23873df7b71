// The foreground of the headless machine: a small command interpreter that
// shows the prompt, reads keys through the keyboard services (0x16 function
// 0x01 to poll, 0x00 to read) with the inside-DOS byte set and the idle
// interrupt called while it waits, echoes through the video teletype, and
// knows four commands:
//   QVRT [args], QVRTS [args]  start another kernel process with that tail;
//   APICALL text, APIQUEUE text  call the pop-up interface (synchronous or
//       queued) with the text and print AX (and the result when AX = 0x4F4B);
//   EXIT and every other line are ignored.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/platform/machine.h"

namespace qv {

class CommandInterpreter {
 public:
  CommandInterpreter(Machine& m, ProcessMain kernel) : m_(m), kernel_(std::move(kernel)) {}

  // Runs until the machine halts. A restart (the program it started ended
  // from residency) gives a fresh prompt.
  [[noreturn]] void run();

  // One command line, as typed.
  void execute(const std::string& line);

 private:
  void prompt();
  std::string readLine();
  void print(std::string_view text);
  void apiCall(const std::string& text, uint16_t dx);

  Machine& m_;
  ProcessMain kernel_;
};

}  // namespace qv
