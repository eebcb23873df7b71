/*
 * Converts names and path text by string work alone, without asking a file system whether anything
 * exists. Text from a program goes through parseDosPath, which splits it, has normaliseName check
 * and shorten each name, and looks for devices before adding the name to the path. Host names take
 * a stricter way: isDosName refuses a long name instead of shortening it, so a host file is either
 * shown under its full name or not at all. For searches, both the pattern and the entry name are
 * brought into the same 11-character form and compared position by position.
 */
#include "kernel/platform/dos_path.h"

#include <cstring>

namespace qv {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isWildcard(char c) {
  return c == '*' || c == '?';
}

struct Device {
  const char* name;
  DosDevice device;
};
// Names here must be upper-case and without extension, because deviceOfName upper-cases only its
// argument and compares only the part before the dot.
constexpr Device kDevices[] = {
    {"CON", DosDevice::Console},  {"NUL", DosDevice::Null},     {"AUX", DosDevice::Aux},
    {"COM1", DosDevice::Aux},     {"COM2", DosDevice::Aux},     {"COM3", DosDevice::Aux},
    {"COM4", DosDevice::Aux},     {"PRN", DosDevice::Printer},  {"LPT1", DosDevice::Printer},
    {"LPT2", DosDevice::Printer}, {"LPT3", DosDevice::Printer}, {"CLOCK$", DosDevice::Null},
};

// One name of a path, checked and cut to 8.3. Returns false for text DOS
// refuses.
bool normaliseName(std::string_view raw, bool wildcards, std::string& name) {
  size_t dot = raw.find('.');
  std::string_view base = raw.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : raw.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return false;
  auto take = [&](std::string_view part, size_t limit, std::string& to) {
    // The whole part is checked before it is cut, so a bad character beyond the limit still
    // refuses the name. "longfilename.text" becomes "LONGFILE.TEX", and "NAME." loses its dot.
    for (char c : part) {
      if (!isDosNameChar(c) && !(wildcards && isWildcard(c))) return false;
    }
    for (size_t i = 0; i < part.size() && i < limit; ++i) to.push_back(upper(part[i]));
    return true;
  };
  name.clear();
  if (!take(base, kBaseLength, name)) return false;
  if (!ext.empty()) {
    name.push_back('.');
    if (!take(ext, kExtensionLength, name)) return false;
  }
  return true;
}

}  // namespace

bool isDosNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // This also keeps the zero byte from strchr below, which would find it as the end of its string.
  if (u <= 0x20 || u >= 0x7F) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool isDosName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || ext.size() > kExtensionLength) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext}) {
    for (char c : part) {
      // A second dot ends up in the extension and is refused here, as a dot is no name character.
      if (!isDosNameChar(c) || (c >= 'a' && c <= 'z')) return false;
    }
  }
  return true;
}

std::string dosNameOfHostName(std::string_view hostName) {
  std::string name;
  for (char c : hostName) name.push_back(upper(c));
  if (!isDosName(name) || deviceOfName(name) != DosDevice::None) return {};
  return name;
}

bool hostNameShowsAs(std::string_view hostName, std::string_view dosName) {
  // An empty DOS name means "not addressable" and so must match no host name, not even an empty
  // one.
  if (dosName.empty() || hostName.size() != dosName.size()) return false;
  for (size_t i = 0; i < hostName.size(); ++i) {
    if (upper(hostName[i]) != dosName[i]) return false;
  }
  return dosNameOfHostName(hostName) == dosName;
}

DosDevice deviceOfName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  for (const auto& d : kDevices) {
    if (base.size() != std::strlen(d.name)) continue;
    bool same = true;
    for (size_t i = 0; i < base.size(); ++i) same = same && upper(base[i]) == d.name[i];
    if (same) return d.device;
  }
  return DosDevice::None;
}

DosPattern patternOf(std::string_view name) {
  DosPattern p;
  p.fill(' ');
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // '*' fills the rest of its field with '?' and ends the field.
  auto fill = [&](std::string_view part, size_t from, size_t length) {
    for (size_t i = 0; i < length && i < part.size(); ++i) {
      // "A*" gives 'A', seven '?' and a blank extension, so it matches only names without an
      // extension; "*.TXT" gives eight '?' and "TXT".
      if (part[i] == '*') {
        for (size_t j = i; j < length; ++j) p[from + j] = '?';
        return;
      }
      p[from + i] = upper(part[i]);
    }
  };
  fill(base, 0, kBaseLength);
  fill(ext, kBaseLength, kExtensionLength);
  return p;
}

bool matchesPattern(const DosPattern& pattern, std::string_view name) {
  // "." and ".." are not 8.3 names; in FCB form they are the dots, blank-padded.
  DosPattern n;
  if (name == "." || name == "..") {
    n.fill(' ');
    for (size_t i = 0; i < name.size(); ++i) n[i] = '.';
  } else {
    n = patternOf(name);
  }
  for (size_t i = 0; i < n.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != n[i]) return false;
  }
  return true;
}

uint16_t parseDosPath(std::string_view text, uint8_t currentDrive,
                      const std::array<std::vector<std::string>, 26>& currentDirectories,
                      bool wildcards, ParsedDosPath& out) {
  out = ParsedDosPath{};
  if (text.empty() || text.size() >= kDosMaxPathText) return dos::kPathNotFound;
  uint8_t drive = currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = upper(text[0]);
    if (letter < 'A' || letter > 'Z') return dos::kPathNotFound;
    drive = static_cast<uint8_t>(letter - 'A');
    text.remove_prefix(2);
  }
  out.path.drive = drive;
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  // A relative path starts from the named drive's own current directory, so "B:X" depends on B's
  // directory even while another drive is current.
  if (!absolute) out.path.parts = currentDirectories[drive];
  if (absolute) text.remove_prefix(1);
  if (text.empty()) {  // "X:" (the current directory) or "X:\" (the root)
    out.trailingSeparator = true;
    return 0;
  }

  std::vector<std::string_view> names;
  size_t start = 0;
  // Runs one step past the end so that the last name is closed as if a separator followed. "A\B\"
  // gives "A", "B" and an empty name, which is dropped below; the empty name in "A\\B" stays and
  // is refused.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      names.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (names.back().empty()) {
    out.trailingSeparator = true;
    names.pop_back();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view raw = names[i];
    bool last = i + 1 == names.size();
    if (raw == ".") continue;
    // Resolved before normaliseName, which would refuse the dots. It works on the text alone: from
    // the root, "X\..\Y" gives "\Y" whether or not X exists.
    if (raw == "..") {
      if (!out.path.parts.empty()) out.path.parts.pop_back();
      continue;
    }
    std::string name;
    if (raw.empty() || !normaliseName(raw, wildcards && last && !out.trailingSeparator, name)) {
      return dos::kPathNotFound;
    }
    DosDevice device = deviceOfName(name);
    if (device != DosDevice::None) {
      if (!last || out.trailingSeparator) return dos::kPathNotFound;
      out.device = device;
    }
    out.path.parts.push_back(std::move(name));
  }
  // The limit is tested again because a short relative text can grow too long once the current
  // directory is put in front. After an error `out` may be partly filled, so it counts only when 0
  // is returned.
  if (out.path.text().size() >= kDosMaxPathText) return dos::kPathNotFound;
  return 0;
}

}  // namespace qv
