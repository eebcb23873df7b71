// The linker: a kernel executable and a compiled program joined into one
// self-contained executable whose configuration block makes it load and run
// the program at its first activation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Where the linker's messages go and its prompts' answers come from.
class LinkerConsole {
 public:
  virtual ~LinkerConsole() = default;
  virtual void write(std::string_view text) = 0;      // standard error, "\r\n" line ends
  virtual std::optional<std::string> readLine() = 0;  // nothing at the end of input
};

struct LinkerSetup {
  std::string commandLine;   // the arguments joined by spaces
  std::string ownDirectory;  // where a default kernel may also be found
};

// Runs the linker; returns its exit code.
int runLinker(const LinkerSetup& setup, LinkerConsole& console);

}  // namespace qv
