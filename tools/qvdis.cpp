// qvdis: writes a compiled program file in the assembler's text form.
#include <cstdio>
#include <string>

#include "kernel/core/program_header.h"
#include "tools/lib/disassembler.h"
#include "tools/lib/file_io.h"
#include "tools/lib/program_main.h"
#include "tools/lib/tool_arguments.h"

namespace {

// Reads a whole compiled program into memory, disassembles it into one string and sends that to
// standard output or to the file named by -o. An empty output name is what selects standard
// output. Failures to read or write give status 1, while status 2 comes from argument parsing.
const char* kUsage =
    "usage: qvdis PROGRAM [-o FILE]\n"
    "Writes PROGRAM as assembler text, to standard output or to FILE.\n"
    "Exit status: 0 written, 1 a file not read or written, 2 bad usage.\n";

int run(int argc, char** argv) {
  int exit = 0;
  auto args = qv::parseToolArguments(argc, argv, "qvdis", kUsage, exit);
  if (!args) return exit;
  const std::string& program = args->input;
  const std::string& output = args->output;
  std::string error;
  // No program file is longer than its header and the largest body.
  auto bytes = qv::readWholeFile(program, qv::kProgramHeaderSize + qv::kMaxBodySize, error);
  if (!bytes) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  std::string text = qv::disassemble(*bytes);
  if (output.empty()) {
    // The flush belongs to the success test: standard output may be buffered, so fwrite can accept
    // the full text while a full disk shows up only when the buffer is written out.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
      return 0;
    std::perror("qvdis: standard output");
    return 1;
  }
  if (!qv::writeOutputFile(output, std::vector<uint8_t>(text.begin(), text.end()), error,
                           program)) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvdis", [&] { return run(argc, argv); });
}
