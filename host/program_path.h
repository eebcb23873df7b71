// A program named on the command line by its host path: a path with a
// directory (../games/nicomachus.$QV), or a name in the current directory
// that DOS cannot take (nicomachus.$QV). The kernel loads by DOS name, so
// the file gets a drive of its own that holds only it (run_drives.h), and
// the command line names it there. A word DOS can take (CALC,
// C:\GAMES\CALC.$QV) stays a DOS name, as before.
#pragma once

#include <string>

#include "host/headless/options.h"

namespace qv {

// Rewrites cl.program[0] when it is a host path and fills cl.hostProgram.
// False with `error` when the path names no readable file or no drive
// letter is free for it.
bool resolveProgramPath(CommandLine& cl, std::string& error);

// The DOS name that shows a host file name: the name itself, upper-cased,
// when DOS can take it; otherwise its first eight name characters and the
// first three of its extension ("nicomachus.$QV" -> "NICOMACH.$QV").
std::string shortDosName(const std::string& hostName);

}  // namespace qv
