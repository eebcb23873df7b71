// The host directory of the running executable: a linked kernel started from
// elsewhere finds its own file there when neither DOS directory holds it. The
// host opens it; the kernel only reads the descriptor it is given.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Opens `name` (a plain file name: no directory part) read-only in
// `directory`: that name, else the entry matching it without regard to case,
// as DOS names match. Only a regular file; -1 when there is none.
int openBesideExecutable(const std::string& directory, std::string_view name);

// The directory of the running executable (empty when the system does not
// tell), read once.
const std::string& executableDirectory();

}  // namespace qv
