// qvlink: joins a kernel executable and a compiled program into one executable.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "linker/linker.h"
#include "tools/lib/program_main.h"

namespace {

// Messages on standard error with the host's line ends; answers from standard
// input. When the input is not a terminal its answers are not echoed, so a
// line end keeps the prompts apart.
class StdConsole : public qv::LinkerConsole {
 public:
  void write(std::string_view text) override {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      s.push_back(text[i]);
    }
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
  }
  std::optional<std::string> readLine() override {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!isatty(0)) write("\n");
    return line;
  }
};

const char* kUsage =
    "usage: qvlink [KERNEL] [, PROGRAM] [, OUTPUT] [/P]\n"
    "Joins a kernel executable and a compiled program (.$QV) into one executable\n"
    "that runs the program when started. Names may be separated by commas or\n"
    "spaces; missing names are asked for. KERNEL defaults to QVRT.EXE, found\n"
    "without regard to case, also as qvrt, here or beside qvlink. /P sizes the\n"
    "program area to the program.\n"
    "Exit status: 0 written, 1 not written, 2 bad usage.\n";

int run(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      qv::printVersion("qvlink");
      return 0;
    }
    // A word starting with '-' is an option of ours, never a name (./-name is one).
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "qvlink: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
    if (i > 1) line += ' ';
    line += arg;
  }
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  qv::LinkerSetup setup{line, ec ? std::string() : self.parent_path().string()};
  StdConsole console;
  return qv::runLinker(setup, console);
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvlink", [&] { return run(argc, argv); });
}
