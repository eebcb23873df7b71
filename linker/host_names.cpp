/*
 * Maps file names as DOS users write them to files on the host, and host errors to DOS codes.
 * Completion accepts both separators, while the directory lookups split only at '/'. findHostFile
 * prefers the exact spelling and otherwise relies on matchingHostFiles, which scans the directory.
 */
#include "linker/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

namespace qv {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool sameNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  // Both names must end together, so a mere prefix does not match.
  return i == a.size() && b[i] == '\0';
}

bool isFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> completeName(const std::string& name, const char* extension) {
  if (name.empty() || isSeparator(name.back())) return std::nullopt;
  // A final dot asks for a name without extension: PROG. becomes PROG.
  if (name.back() == '.') return name.substr(0, name.size() - 1);
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == '.') return name;
    // Dots in directory names do not count, so a.b/prog still gets the extension.
    if (isSeparator(name[i])) break;
  }
  return name + extension;
}

std::string baseName(const std::string& name) {
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::vector<std::string> matchingHostFiles(const std::string& name) {
  size_t cut = name.find_last_of('/');
  std::string dir = cut == std::string::npos ? "." : name.substr(0, cut + 1);
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened gives an empty list, the same as one without a match.
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    if (!sameNoCase(base, e->d_name)) continue;
    // The directory "." serves only the scan; results for a plain name come back without a prefix.
    std::string path = cut == std::string::npos ? e->d_name : dir + e->d_name;
    if (isFile(path)) found.push_back(path);
  }
  closedir(d);
  return found;
}

std::optional<std::string> findHostFile(const std::string& name) {
  if (isFile(name)) return name;
  std::vector<std::string> found = matchingHostFiles(name);
  if (found.empty()) return std::nullopt;
  // With several spellings, the order in which the directory lists them decides.
  return found.front();
}

int missingFileError(const std::string& name) {
  size_t cut = name.find_last_of('/');
  if (cut == std::string::npos) return 2;
  struct stat st;
  std::string dir = name.substr(0, cut + 1);
  // For out/PROG.EXE the code is 3 if out is missing or is a plain file, and 2 if it is a
  // directory. A name without a directory gives 2 without any test.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

int dosErrorFor(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOSPC:
    // An exhausted quota counts as a full disk. The negative value keeps this case apart from the
    // DOS codes.
    case EDQUOT: return -1;
    default: return 31;
  }
}

}  // namespace qv
