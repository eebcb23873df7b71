// Host paths of programs on the command line: which words are host paths,
// the DOS name and drive letter each gets.
#include "host/program_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/drives/beneath.h"
#include "kernel/platform/dos_path.h"

namespace qv {

namespace {

constexpr std::string_view kProgramExtension = ".$QV";

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A word the kernel can take as a DOS name: a drive, backslashes, or a name
// DOS can address (with or without the extension the kernel adds).
bool isDosWord(const std::string& word) {
  if (word.find_first_of("\\:") != std::string::npos) return true;
  return isDosName(upper(word));
}

std::string nameCharacters(std::string_view part, size_t most) {
  std::string out;
  for (char c : upper(part)) {
    if (out.size() == most) break;
    if (isDosNameChar(c)) out.push_back(c);
  }
  return out;
}

}  // namespace

std::string shortDosName(const std::string& hostName) {
  if (std::string whole = dosNameOfHostName(hostName); !whole.empty()) return whole;
  const size_t dot = hostName.rfind('.');
  std::string stem = nameCharacters(hostName.substr(0, dot), 8);
  const std::string extension =
      dot == std::string::npos ? "" : nameCharacters(hostName.substr(dot + 1), 3);
  if (stem.empty() || deviceOfName(stem) != DosDevice::None) stem = "PROGRAM";
  return extension.empty() ? stem : stem + "." + extension;
}

bool resolveProgramPath(CommandLine& cl, std::string& error) {
  if (cl.program.empty()) return true;
  std::string path = cl.program[0];
  const bool hasDirectory = path.find('/') != std::string::npos;
  if (!hasDirectory && (isDosWord(path) || (!exists(path) && !exists(path + ".$QV")))) return true;
  // As with a DOS name, the extension may be left out.
  if (!exists(path) && exists(path + std::string(kProgramExtension))) path += kProgramExtension;
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0) {
    error = "cannot open program '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "program '" + path + "' is not a file";
    return false;
  }
  // The last letter no --drive option takes (C: is taken without any).
  bool taken[26] = {};
  for (const std::string& d : cl.drives)
    if (!d.empty() && std::isalpha(static_cast<unsigned char>(d[0])))
      taken[std::toupper(static_cast<unsigned char>(d[0])) - 'A'] = true;
  if (cl.drives.empty()) taken['C' - 'A'] = true;
  char letter = 0;
  for (char l = 'Z'; l >= 'D' && letter == 0; --l)
    if (!taken[l - 'A']) letter = l;
  if (letter == 0) {
    error = "no drive letter is left for program '" + path + "'";
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string hostName = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string dosName = shortDosName(hostName);
  cl.hostProgram = {path, letter, dosName};
  // A trailing dot keeps the kernel from adding its extension to a name
  // that has none.
  const bool noExtension = dosName.find('.') == std::string::npos;
  cl.program[0] = std::string(1, letter) + ":\\" + dosName + (noExtension ? "." : "");
  return true;
}

}  // namespace qv
