/*
 * Looks up a section by name in an ELF image held in memory, without changing the image.
 * findSection checks the header, then the section table, then the name table, and each range is
 * tested with inside before readLe or a name comparison touches it. A range that does not fit the
 * file yields no result.
 */
#include "linker/elf_sections.h"

namespace qv {

namespace {

uint64_t readLe(std::span<const uint8_t> b, uint64_t at, int bytes) {
  uint64_t v = 0;
  // Starts at the highest byte, so the bytes 34 12 give 0x1234. The caller must have checked the
  // range.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

bool inside(std::span<const uint8_t> file, uint64_t at, uint64_t n) {
  // Subtracts instead of adding, so a huge n cannot wrap around. In a file of 100 bytes, at 90
  // with n 20 fails because only 10 remain.
  return at <= file.size() && n <= file.size() - at;
}

}  // namespace

std::optional<SectionPlace> findSection(std::span<const uint8_t> file, std::string_view name) {
  // e_ident: magic, class (1 = 32-bit, 2 = 64-bit), data (1 = little-endian).
  if (file.size() < 52 || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F' ||
      file[5] != 1)
    return std::nullopt;
  const bool wide = file[4] == 2;
  if (!wide && file[4] != 1) return std::nullopt;
  if (wide && file.size() < 64) return std::nullopt;
  const int word = wide ? 8 : 4;
  const uint64_t shoff = readLe(file, wide ? 0x28 : 0x20, word);
  const uint64_t shentsize = readLe(file, wide ? 0x3A : 0x2E, 2);
  const uint64_t shnum = readLe(file, wide ? 0x3C : 0x30, 2);
  const uint64_t shstrndx = readLe(file, wide ? 0x3E : 0x32, 2);
  const uint64_t minEntry = wide ? 64 : 40;
  // An entry may be longer than the standard one but not shorter, since the lambdas below read
  // fields at fixed places in it. The index test also rejects an empty table.
  if (shentsize < minEntry || shstrndx >= shnum || shnum > file.size() / shentsize ||
      !inside(file, shoff, shnum * shentsize))
    return std::nullopt;

  // Section header fields: name at 0; offset and size after type, flags, addr.
  auto header = [&](uint64_t i) { return shoff + i * shentsize; };
  auto offsetOf = [&](uint64_t i) { return readLe(file, header(i) + (wide ? 0x18 : 0x10), word); };
  auto sizeOf = [&](uint64_t i) { return readLe(file, header(i) + (wide ? 0x20 : 0x14), word); };

  const uint64_t strings = offsetOf(shstrndx), stringsSize = sizeOf(shstrndx);
  if (!inside(file, strings, stringsSize)) return std::nullopt;
  for (uint64_t i = 0; i < shnum; ++i) {
    uint64_t nameAt = readLe(file, header(i), 4);
    // The name and its zero byte must both fit. At 15 in a table of 20 bytes, a name of 4
    // characters fits and one of 5 does not.
    if (nameAt >= stringsSize || name.size() >= stringsSize - nameAt) continue;
    std::string_view candidate(reinterpret_cast<const char*>(file.data() + strings + nameAt),
                               name.size() + 1);
    // The zero byte makes this a whole-name match: a search for .text does not stop at .text.hot.
    if (candidate.substr(0, name.size()) != name || candidate.back() != '\0') continue;
    SectionPlace place{offsetOf(i), sizeOf(i)};
    if (!inside(file, place.offset, place.size)) return std::nullopt;
    return place;
  }
  return std::nullopt;
}

}  // namespace qv
