#include "tools/lib/tool_arguments.h"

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
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      exit = 0;
      return std::nullopt;
    }
    if (arg == "-o") {
      if (i + 1 >= argc) return refuse("-o needs a file name");
      a.output = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return refuse("unknown option " + arg);
    } else if (a.input.empty()) {
      a.input = arg;
    } else {
      return refuse("more than one input given");
    }
  }
  if (a.input.empty()) return refuse("");
  return a;
}

}  // namespace qv
