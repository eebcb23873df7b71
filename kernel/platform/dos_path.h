// DOS names and path text: the 8.3 rule, device names, wildcards, and turning
// the text a program gives into an absolute DosPath.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/platform/dos_fs.h"

namespace qv {

// Longest path text DOS takes (with its terminating zero), and longest current
// directory (0x47 fills 64 bytes, zero included).
inline constexpr size_t kDosMaxPathText = 128;
inline constexpr size_t kDosMaxDirectoryText = 63;

// The character devices DOS finds by name in any directory, with any extension.
enum class DosDevice : uint8_t { None, Console, Null, Aux, Printer };

// A name character DOS accepts: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// Bytes above 0x7F are refused here (they depend on the code page).
bool isDosNameChar(char c);

// True when `name` is an upper-case 8.3 name: 1-8 name characters, optionally
// a dot and 1-3 more. No wildcards.
bool isDosName(std::string_view name);

// The DOS name of a host file name: the name upper-cased when it is a valid 8.3
// name and no device name, otherwise empty (DOS cannot address it).
std::string dosNameOfHostName(std::string_view hostName);
// dosNameOfHostName(hostName) == dosName, without building the name for a host
// name that differs in length or letters.
bool hostNameShowsAs(std::string_view hostName, std::string_view dosName);

DosDevice deviceOfName(std::string_view name);

// The 11-character FCB form of a name or pattern ("*.*" -> 11 '?'), used to
// match directory entries: '?' matches any character, padding included.
using DosPattern = std::array<char, 11>;
DosPattern patternOf(std::string_view name);
bool matchesPattern(const DosPattern& pattern, std::string_view name);

struct ParsedDosPath {
  DosPath path;
  DosDevice device = DosDevice::None;  // the last name is a device
  bool trailingSeparator = false;      // the text ended in "\" (or named a drive's root)
};

// Parses path text against the current drive and directories. "/" counts as
// "\", "." and ".." are resolved (".." stops at the root), names are
// upper-cased and cut to 8.3 as DOS cuts them. With `wildcards`, the last name
// may hold '*' and '?'. Returns 0 or the DOS error (3 path not found for any
// text DOS would not take: bad characters, control bytes, bytes above 0x7F,
// empty names, wildcards elsewhere, a device inside a path, text too long).
uint16_t parseDosPath(std::string_view text, uint8_t currentDrive,
                      const std::array<std::vector<std::string>, 26>& currentDirectories,
                      bool wildcards, ParsedDosPath& out);

}  // namespace qv
