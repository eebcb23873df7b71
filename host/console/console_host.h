// The console run (qvrt --console PROGRAM): the program runs as a BASIC
// interpreter runs one in a terminal. The virtual PC of the headless host
// with virtual time; the kernel shows no banner and no screen of its own,
// its window is the whole 80-column screen without a border, and what the
// program prints goes to standard output as lines (the kernel's console
// stream, UTF-8). Keys come from standard input, one key at each moment the
// program waits for one; from a terminal they are read as typed, without
// the terminal's echo (the program's echo shows them), and the terminal's
// modes come back at the end. The same program and input give the same
// output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "host/console/console_keys.h"
#include "host/console/console_output.h"
#include "host/headless/options.h"
#include "kernel/platform/machine.h"

namespace qv {

class ConsoleHost : public HostIo {
 public:
  // Keys from the descriptor `input`, text to `out`; `name` opens the line
  // that says the input ended.
  ConsoleHost(int input, std::FILE* out, std::string name)
      : in_(input), out_(out), name_(std::move(name)) {}

  // Waiting for a key with the input used up ends the run with status 1.
  void idle(Machine& m, WaitKind kind) override;
  // A poll that found no key takes the next one from the input, if any.
  void emptyPoll(Machine& m) override;
  void standardOutput(std::string_view bytes) override;
  void flush();
  // At the end: writes what is held back too.
  void finish();

 private:
  void write(const std::string& text);
  // Reads standard input until a key is there or the input has ended.
  void readKeys();
  // The machine gets the next key's make and break codes.
  void deliverKey(Machine& m);

  int in_;
  std::FILE* out_;
  std::string name_;
  ConsoleKeys keys_;
  ConsoleOutput output_;
  bool ended_ = false;
  bool lineOpen_ = false;  // the last text written did not end its line
};

// The whole console run; returns the exit status: the program's (0 when it
// ended, 1 after an untrapped run-time error), 1 when the input ended while
// it waited for a key, 2 with `error` set when the run could not be set up,
// 3 when the machine itself failed.
int runConsole(const CommandLine& cl, const ProcessMain& kernel, const std::string& name,
               std::string& error);

}  // namespace qv
