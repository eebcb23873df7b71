// qvdis: writes a compiled program file in the assembler's text form.
#include <cstdio>
#include <string>

#include "tools/lib/disassembler.h"
#include "tools/lib/file_io.h"

namespace {

void usage(FILE* to) {
  std::fputs(
      "usage: qvdis PROGRAM [-o FILE]\n"
      "Writes PROGRAM as assembler text, to standard output or to FILE.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program, output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "qvdis: unknown option %s\n", arg.c_str());
      usage(stderr);
      return 2;
    } else if (program.empty()) {
      program = arg;
    } else {
      std::fprintf(stderr, "qvdis: more than one program given\n");
      usage(stderr);
      return 2;
    }
  }
  if (program.empty()) {
    usage(stderr);
    return 2;
  }
  std::string error;
  auto bytes = qv::readWholeFile(program, error);
  if (!bytes) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  std::string text = qv::disassemble(*bytes);
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!qv::writeWholeFile(output, std::vector<uint8_t>(text.begin(), text.end()), error)) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
