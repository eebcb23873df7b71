// qvasm: assembles the byte code's text form into a compiled program file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/assembler.h"
#include "tools/lib/file_io.h"
#include "tools/lib/program_main.h"
#include "tools/lib/tool_arguments.h"

namespace {

// Runs argument parsing, reading, assembling and writing strictly in that order inside run, where
// the first step to fail sets the exit status. The output name is settled before the source is
// read, but the write step is reached only when assembly reports success. main passes run to
// guardedMain as a callable instead of calling it directly.
const char* kUsage =
    "usage: qvasm SOURCE [-o PROGRAM]\n"
    "Assembles SOURCE (the text form of docs/assembler.md) into a compiled program.\n"
    "Without -o the program is SOURCE with its extension replaced by .$QV.\n"
    "Exit status: 0 written, 1 errors or a file not read or written, 2 bad usage.\n";

std::string defaultOutput(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.find_last_of('.');
  // A dot counts as an extension only after the last slash. "src/a.b" gives "src/a.$QV", but in
  // "v1.2/prog" the dot at 2 precedes the slash at 4, so the whole path is kept and becomes
  // "v1.2/prog.$QV".
  std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? source.substr(0, dot)
                         : source;
  return stem + ".$QV";
}

int run(int argc, char** argv) {
  int exit = 0;
  auto args = qv::parseToolArguments(argc, argv, "qvasm", kUsage, exit);
  if (!args) return exit;
  const std::string& source = args->input;
  std::string output = args->output.empty() ? defaultOutput(source) : args->output;
  std::string error;
  auto text = qv::readWholeFile(source, qv::kMaxSourceBytes, error);
  if (!text) {
    std::fprintf(stderr, "qvasm: %s\n", error.c_str());
    return 1;
  }
  auto result = qv::assemble(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), source);
  for (const auto& e : result.errors) std::fprintf(stderr, "%s\n", e.text().c_str());
  if (!result.ok()) return 1;
  if (!qv::writeOutputFile(output, result.program, error, source)) {
    std::fprintf(stderr, "qvasm: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvasm", [&] { return run(argc, argv); });
}
