#include "host/headless/options.h"

#include <cctype>

namespace qv {

std::string CommandLine::tail() const {
  std::string t;
  for (const std::string& word : program) t += " " + word;
  return t;
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult res;
  CommandLine& cl = res.line;
  size_t i = 0;
  // An option's value: the rest after '=' or the next argument.
  auto value = [&](const std::string& arg, const std::string& name, std::string& out) {
    if (arg.size() > name.size() && arg[name.size()] == '=') {
      out = arg.substr(name.size() + 1);
      return true;
    }
    if (i + 1 >= args.size()) {
      res.error = "option " + name + " needs a value";
      return false;
    }
    out = args[++i];
    return true;
  };
  auto is = [](const std::string& arg, const std::string& name) {
    return arg == name || (arg.rfind(name + "=", 0) == 0);
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string v;
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--headless") {
      cl.headless = true;
    } else if (arg == "--no-ems") {
      cl.noEms = true;
    } else if (arg == "--mono") {
      cl.mono = true;
    } else if (is(arg, "--keys")) {
      if (!value(arg, "--keys", v)) return res;
      cl.keys.push_back({false, v});
    } else if (is(arg, "--keys-file")) {
      if (!value(arg, "--keys-file", v)) return res;
      cl.keys.push_back({true, v});
    } else if (is(arg, "--drive")) {
      if (!value(arg, "--drive", v)) return res;
      if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
        res.error = "bad --drive '" + v + "': expected L=DIR";
        return res;
      }
      cl.drives.push_back(v);
    } else if (is(arg, "--screen")) {
      if (!value(arg, "--screen", cl.screenFile)) return res;
    } else if (is(arg, "--dump")) {
      if (!value(arg, "--dump", cl.dumpFile)) return res;
    } else if (is(arg, "--dump-cells")) {
      if (!value(arg, "--dump-cells", cl.dumpCellsFile)) return res;
    } else if (is(arg, "--printer")) {
      if (!value(arg, "--printer", cl.printerFile)) return res;
    } else if (is(arg, "--tones")) {
      if (!value(arg, "--tones", cl.tonesFile)) return res;
    } else if (is(arg, "--blink")) {
      cl.blink = true;
    } else if (is(arg, "--com1")) {
      if (!value(arg, "--com1", cl.com1)) return res;
    } else if (is(arg, "--exec")) {
      if (!value(arg, "--exec", cl.exec)) return res;
    } else {
      res.error = "unknown option " + arg;
      return res;
    }
  }
  for (; i < args.size(); ++i) cl.program.push_back(args[i]);
  return res;
}

std::string usageText(const std::string& program) {
  return "usage: " + program +
         " [--headless] [--keys TEXT] [--keys-file FILE] [--drive L=DIR]...\n"
         "         [--screen FILE] [--dump FILE] [--dump-cells FILE] [--printer FILE]\n"
         "         [--no-ems] [--mono] [--] [PROGRAM [ARGS...]]\n"
         "\n"
         "Without --headless the kernel runs in this terminal over your shell.\n"
         "\n"
         "  --headless         run on the virtual PC with virtual time and scripted keys\n"
         "  --keys TEXT        keys to type ({Enter}, {F1}, {Alt+K}, {HotKey}, {Wait:N}, ...)\n"
         "  --keys-file FILE   keys to type, read from FILE\n"
         "  --drive L=DIR      map DOS drive L: to the host directory DIR (repeatable);\n"
         "                     without any, C: is the current directory\n"
         "  --screen FILE      4000 bytes of cells: the foreground's screen at start\n"
         "  --dump FILE        write the final screen as text to FILE (default: stdout)\n"
         "  --dump-cells FILE  write the final screen's 4000 bytes of cells to FILE\n"
         "  --printer FILE     append what is printed on printer 0 to FILE; in the\n"
         "                     terminal also '|COMMAND' to pipe it to COMMAND (e.g. '|lpr')\n"
         "  --tones FILE       headless: write each tone the speaker sounded to FILE\n"
         "                     as \"frequency first-tick last-tick\"\n"
         "  --no-ems           no expanded-memory manager\n"
         "  --mono             monochrome adapter (mode 7)\n"
         "  --exec COMMAND     terminal: run COMMAND as the foreground instead of $SHELL\n"
         "  --com1 DEVICE      terminal: COM1 is the host serial device DEVICE\n"
         "  --blink            terminal: attribute bit 7 blinks (default: bright background)\n"
         "  --help             show this text\n"
         "\n"
         "PROGRAM and ARGS form the kernel's DOS command tail.\n";
}

}  // namespace qv
