// Command lines whose options come first and whose other words belong to
// someone else: the kernel's DOS command tail, the text of a call.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace qv {

// A CLI11 application that stops at the first word that is not an option, or
// after `--`, and hands the rest over unparsed. Its help flag is left to the
// caller, whose usage text stays its own.
class LeadingOptions : public CLI::App {
 public:
  LeadingOptions();

  // Parses `args`; the words after the options go to `rest`. Returns the
  // reason for refusing the command line, empty when it is good.
  std::string parseLeading(const std::vector<std::string>& args, std::vector<std::string>& rest);
};

}  // namespace qv
