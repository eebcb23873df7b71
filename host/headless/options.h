// The command line of qvrt / qvrts.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool console = false;  // the program's output as lines, keys from standard input
  // --keys TEXT and --keys-file FILE in the order given.
  struct KeySource {
    bool isFile = false;
    std::string value;
  };
  std::vector<KeySource> keys;
  std::vector<std::string> drives;  // "L=DIR"
  std::string screenFile, dumpFile, dumpCellsFile, printerFile;
  std::string tonesFile;  // headless: the speaker's tones, one line each
  std::string pngFile;    // headless: the final screen as a PNG picture
  bool noEms = false;
  bool mono = false;
  // The terminal host's foreground: a command run by the shell in the
  // pseudo-terminal instead of the user's interactive shell.
  std::string exec;
  std::string com1;                  // terminal: the host device behind COM1
  std::string hotKey;                // terminal: a key-script name of the hot key (--hotkey)
  bool blink = false;                // terminal: attribute bit 7 blinks instead of brightening
  std::vector<std::string> program;  // PROGRAM [ARGS...]
  // A program named by its host path: the drive that holds only that file
  // and its DOS name there (program[0] then names it so); no drive for a
  // program named by its DOS name.
  struct HostProgram {
    std::string path;
    char drive = 0;
    std::string dosName;
  };
  HostProgram hostProgram;

  // The DOS command tail: a leading space, then the words; empty without any.
  std::string tail() const;
};

struct CommandLineResult {
  CommandLine line;
  std::string error;  // empty when the command line is good
};

CommandLineResult parseCommandLine(const std::vector<std::string>& args);

// The --help text of `program`; the small edition's says what it lacks.
std::string usageText(const std::string& program, bool small);

}  // namespace qv
