/*
 * Turns the program's arguments into a CommandLine and builds the help text. The parse binds each
 * option to a field of the result, lets LeadingOptions fill them, and then checks what spans
 * several options or concerns a value's form. The first failure puts its message in the result's
 * error and ends the parse. Files and directories named by options are not opened here. The words
 * kept as the program are later joined again into the DOS command tail.
 */
#include "host/headless/options.h"

#include <cctype>

#include "host/leading_options.h"

namespace qv {

// Each word gets its own leading space, so CALC and X give " CALC X" and no words give an empty
// string. Words are joined without quoting: one argument "A B" reads the same in the tail as two
// arguments A and B.
std::string CommandLine::tail() const {
  std::string t;
  for (const std::string& word : program) t += " " + word;
  return t;
}

// `cl` refers into `res`, so whatever the parser stores is already in the value returned, even
// when an error cuts the parse short. Callers must look at error before they use the line.
CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult res;
  CommandLine& cl = res.line;
  LeadingOptions app;
  app.add_flag("-h,--help", cl.help);
  app.add_flag("--version", cl.version);
  app.add_flag("--headless", cl.headless);
  app.add_flag("--console", cl.console);
  app.add_flag("--no-ems", cl.noEms);
  app.add_flag("--mono", cl.mono);
  app.add_flag("--blink", cl.blink);
  // The key sources keep the order in which they were given.
  app.add_option_function<std::string>("--keys",
                                       [&](const std::string& v) {
                                         // The flag false marks v as script text itself. Text and
                                         // files share one list, so --keys a --keys-file f --keys
                                         // b plays a, then the contents of f, then b.
                                         cl.keys.push_back({false, v});
                                       })
      ->trigger_on_parse();
  app.add_option_function<std::string>("--keys-file",
                                       [&](const std::string& v) {
                                         // Only the path is kept; runHeadless reads the file when
                                         // it assembles the script.
                                         cl.keys.push_back({true, v});
                                       })
      ->trigger_on_parse();
  app.add_option_function<std::string>("--drive",
                                       [&](const std::string& v) { cl.drives.push_back(v); })
      ->trigger_on_parse();
  // An option not given leaves its string empty, which runHeadless takes as not requested: no
  // screen to load, no file to open, and the dump goes to standard output.
  app.add_option("--screen", cl.screenFile);
  app.add_option("--dump", cl.dumpFile);
  app.add_option("--dump-cells", cl.dumpCellsFile);
  app.add_option("--printer", cl.printerFile);
  app.add_option("--tones", cl.tonesFile);
  app.add_option("--png", cl.pngFile);
  app.add_option("--com1", cl.com1);
  app.add_option("--exec", cl.exec);
  app.add_option("--hotkey", cl.hotKey);
  // Must follow every registration above and precede the checks below, which read the fields it
  // fills.
  res.error = app.parseLeading(args, cl.program);
  if (!res.error.empty()) return res;
  if (cl.console && cl.headless) {
    res.error = "--console and --headless do not go together";
    return res;
  }
  if (cl.console && cl.program.empty()) {
    res.error = "--console needs a PROGRAM";
    return res;
  }
  for (const std::string& v : cl.drives) {
    // The length test comes first so that v[1] exists and DIR has at least one character: "C=."
    // passes, "C=" and "CD=x" fail. The cast keeps isalpha defined for bytes above 0x7F.
    if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
      res.error = "bad --drive '" + v + "': expected L=DIR";
      return res;
    }
  }
  return res;
}

std::string usageText(const std::string& program, bool small) {
  // "usage: " is 7 characters and the space after the program name one more, so the continuation
  // lines start under the first bracket: column 12 for a four-letter name.
  const std::string indent(program.size() + 8, ' ');
  // Nothing ties this text to the options registered in parseCommandLine; a change to one needs
  // the same change in the other.
  return "usage: " + program +
         " [--headless | --console] [--keys TEXT] [--keys-file FILE] [--drive L=DIR]...\n" +
         indent + "[--screen FILE] [--dump FILE] [--dump-cells FILE] [--printer FILE]\n" + indent +
         "[--tones FILE] [--png FILE] [--no-ems] [--mono] [--exec COMMAND]\n" + indent +
         "[--com1 DEVICE] [--hotkey KEY] [--blink] [--] [PROGRAM [ARGS...]]\n"
         "       " +
         program + " --help | --version\n" +
         "\n"
         "Without --headless or --console the kernel runs in this terminal over your shell.\n" +
         (small ? "This is the small kernel: it lacks ABS, FIX, SQR, SIN, COS, TAN, ATN, ASN,\n"
                  "ACS, LOG, EXP, PI, RND, RANDOMIZE, QUOTE$, HEX$, BIN$, HEXVAL, BINVAL,\n"
                  "DISKFREE, INP, OUT and SERIAL: a program that uses one stops with error 12,\n"
                  "\"Operation not available in small version\", unless it traps the error.\n"
                : "") +
         "\n"
         "  --headless         run on the virtual PC with virtual time and scripted keys\n"
         "  --console          run PROGRAM as a console program: what it prints goes to\n"
         "                     standard output as lines, keys come from standard input;\n"
         "                     status 1 after a run-time error or when the input ends\n"
         "  --keys TEXT        keys to type ({Enter}, {F1}, {Alt+K}, {HotKey}, {Wait:N}, ...)\n"
         "                     {Scan:HH} is an extended key with scan code HH, 01 to FF\n"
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
         "  --png FILE         headless: write the final screen as a 720x400 PNG picture\n"
         "  --no-ems           no expanded-memory manager\n"
         "  --mono             monochrome adapter (mode 7)\n"
         "  --exec COMMAND     terminal: run COMMAND as the foreground instead of $SHELL\n"
         "  --com1 DEVICE      terminal: COM1 is the host serial device DEVICE\n"
         "  --hotkey KEY       terminal: KEY pops the kernel up too (F12, Alt+Q, Ctrl+], ...;\n"
         "                     keypad 5 always does)\n"
         "  --blink            terminal: attribute bit 7 blinks (default: bright background)\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "PROGRAM and ARGS form the kernel's DOS command tail. PROGRAM is a DOS name\n"
         "(CALC, C:\\GAMES\\CALC.$QV) or a host path (../games/nicomachus.$QV).\n";
}

}  // namespace qv
