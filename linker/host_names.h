// The linker's file names on the host: name completion as the kernel does it,
// case-insensitive lookup, and host errors as DOS error codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// Completion: nothing for an empty name or one ending in '\' or '/'; a final '.'
// is removed; `extension` is appended when no '.' follows the last separator.
std::optional<std::string> completeName(const std::string& name, const char* extension);

// The existing host file for `name`: the name itself, else the entry of its
// directory that matches it without regard to case.
std::optional<std::string> findHostFile(const std::string& name);

// Every regular file of `name`'s directory that matches it without regard to
// case: the files DOS would see under that one name.
std::vector<std::string> matchingHostFiles(const std::string& name);

// The DOS error code for a `name` that matches no file: 3 (path not found)
// when its directory does not exist or is no directory, else 2 (not found).
int missingFileError(const std::string& name);

// The DOS error code for a host errno: 2 not found, 3 path not found, 4 too
// many open files, 5 access denied, -1 disk full, 31 for anything else.
int dosErrorFor(int error);

// The part after the last separator.
std::string baseName(const std::string& name);

}  // namespace qv
