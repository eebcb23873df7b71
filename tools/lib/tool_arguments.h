// The command line of the byte-code tools: one input file and -o FILE.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace qv {

struct ToolArguments {
  std::string input;
  std::string output;  // empty when -o was not given
};

// Reads `argv`; on --help, a bad option or a missing input writes `usage`
// (to standard output or standard error), on --version the version, and
// gives the exit status in `exit`.
std::optional<ToolArguments> parseToolArguments(int argc, char** argv, const char* name,
                                                const char* usage, int& exit);

}  // namespace qv
