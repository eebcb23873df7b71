// The byte-code tools' command line, parsed with CLI11.
#include "tools/lib/tool_arguments.h"

#include <CLI/CLI.hpp>

#include "tools/lib/program_main.h"

namespace qv {

std::optional<ToolArguments> parseToolArguments(int argc, char** argv, const char* name,
                                                const char* usage, int& exit) {
  ToolArguments a;
  auto refuse = [&](const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    std::fputs(usage, stderr);
    exit = 2;
    return std::nullopt;
  };
  CLI::App app;
  app.set_help_flag();
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  std::vector<std::string> outputs;
  app.add_option("-o", outputs)->allow_extra_args(false);
  app.add_option("input", a.input);
  // Words beyond the one input are refused below, with the reason.
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  }
  if (help) {
    std::fputs(usage, stdout);
    exit = 0;
    return std::nullopt;
  }
  if (version) {
    printVersion(name);
    exit = 0;
    return std::nullopt;
  }
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra[0] == '-') return refuse("unknown option " + extra);
    return refuse("more than one input given");
  }
  if (a.input.empty()) return refuse("");
  // A second -o is refused: which one was meant is not ours to guess.
  if (outputs.size() > 1) return refuse("-o given more than once");
  if (!outputs.empty()) a.output = outputs.front();
  return a;
}

}  // namespace qv
