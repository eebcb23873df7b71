// qvdis: writes a compiled program file in the assembler's text form.
#include <cstdio>
#include <string>

#include "tools/lib/disassembler.h"
#include "tools/lib/file_io.h"
#include "tools/lib/tool_arguments.h"

namespace {

const char* kUsage =
    "usage: qvdis PROGRAM [-o FILE]\n"
    "Writes PROGRAM as assembler text, to standard output or to FILE.\n";

}  // namespace

int main(int argc, char** argv) {
  int exit = 0;
  auto args = qv::parseToolArguments(argc, argv, "qvdis", kUsage, exit);
  // No arguments does not always mean failure: a help request also lands here, with status 0.
  if (!args) return exit;
  const std::string& program = args->input;
  const std::string& output = args->output;
  std::string error;
  auto bytes = qv::readWholeFile(program, error);
  if (!bytes) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  std::string text = qv::disassemble(*bytes);
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing now lets a failure to write out the buffered text reach the exit status; left to
    // program end, it would go unnoticed.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // The text is copied byte for byte into a vector, with no newline or terminator added.
  if (!qv::writeWholeFile(output, std::vector<uint8_t>(text.begin(), text.end()), error)) {
    std::fprintf(stderr, "qvdis: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
