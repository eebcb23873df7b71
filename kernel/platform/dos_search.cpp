// INT 0x21 find first (0x4E) and find next (0x4F). The search lives in the
// DTA, so a program may keep several and switch between them by switching
// DTAs, as under DOS:
//
//   00      drive + 1 of the search (0: no search)
//   01-0B   the pattern in FCB form (name and extension, '?' for wildcards)
//   0C      search attribute
//   0D-0E   index of the next directory entry to look at
//   0F-12   the directory searched: index into DosFileState::searchDirectories
//   13-14   reserved
//   15      attribute of the entry found
//   16-17   its time word, 18-19 its date word, 1A-1D its size
//   1E-2A   its name, "NAME.EXT" and a zero byte
#include <algorithm>
#include <cstdint>

#include "kernel/platform/dos_call_support.h"

namespace qv {

namespace {

struct Search {
  uint8_t drive = 0;
  DosPattern pattern{};
  uint8_t attribute = 0;
  uint16_t next = 0;
  uint32_t directory = 0;
};

uint32_t dtaAt(const DosFileCallEnv& env, uint16_t offset) {
  return Memory::linear(env.dta.segment, static_cast<uint16_t>(env.dta.offset + offset));
}

uint32_t directoryIndex(DosFileState& state, const DosPath& dir) {
  auto& dirs = state.searchDirectories;
  auto it = std::find(dirs.begin(), dirs.end(), dir);
  if (it != dirs.end()) return static_cast<uint32_t>(it - dirs.begin());
  dirs.push_back(dir);
  return static_cast<uint32_t>(dirs.size() - 1);
}

// Hidden, system and directory entries are found only when the search asks
// for them; read-only and archive entries always. A search for the volume
// label alone finds nothing: a mapped drive has no label.
bool attributesMatch(uint8_t entry, uint8_t search) {
  if (search == dos::kAttrVolume) return false;
  constexpr uint8_t special = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  return (entry & special & ~search) == 0;
}

// The entries of a directory as a search sees them: "." and ".." first
// (except in the root), then what the drive holds.
DosStatus entriesOf(DosFileCallEnv& env, const DosPath& dir, std::vector<DosDirEntry>& entries) {
  entries.clear();
  DosDirEntry self;
  DosStatus s = env.fs.lookup(dir, self);
  if (s.error == dos::kFileNotFound) s.error = dos::kPathNotFound;
  if (s.ok() && !(self.attributes & dos::kAttrDirectory)) s = DosStatus::fail(dos::kPathNotFound);
  if (!s.ok()) return s;
  if (!dir.isRoot()) {
    DosDirEntry parent;
    s = env.fs.lookup(dir.parent(), parent);
    if (!s.ok()) return s;
    // assign(n, c) rather than a literal: GCC 12 warns wrongly (-Wrestrict)
    // about copying a short literal into a string it cannot see the size of.
    self.name.assign(1, '.');
    parent.name.assign(2, '.');
    self.size = parent.size = 0;
    entries.push_back(self);
    entries.push_back(parent);
  }
  std::vector<DosDirEntry> held;
  s = env.fs.list(dir, held);
  if (!s.ok()) return s;
  entries.insert(entries.end(), held.begin(), held.end());
  return s;
}

void writeSearch(DosFileCallEnv& env, const Search& search) {
  env.memory.write8(dtaAt(env, dos::dta::kDrive), search.drive + 1);
  env.memory.copyIn(dtaAt(env, dos::dta::kPattern), search.pattern.data(), search.pattern.size());
  env.memory.write8(dtaAt(env, dos::dta::kSearchAttribute), search.attribute);
  env.memory.write16(dtaAt(env, dos::dta::kNextIndex), search.next);
  env.memory.write32(dtaAt(env, dos::dta::kDirectory), search.directory);
  env.memory.write16(dtaAt(env, dos::dta::kDirectory + 4), 0);
}

void writeEntry(DosFileCallEnv& env, const DosDirEntry& entry) {
  env.memory.write8(dtaAt(env, dos::dta::kAttribute), entry.attributes);
  env.memory.write16(dtaAt(env, dos::dta::kTime), entry.time);
  env.memory.write16(dtaAt(env, dos::dta::kDate), entry.date);
  env.memory.write32(dtaAt(env, dos::dta::kSize), entry.size);
  env.memory.fill(dtaAt(env, dos::dta::kName), 0, dos::dta::kNameLength);
  env.memory.copyIn(dtaAt(env, dos::dta::kName), entry.name.data(),
                    std::min(entry.name.size(), dos::dta::kNameLength - 1));
}

// Looks for the next match from search.next on; fills the DTA when found.
// Find first lists the directory; find next reuses that listing while no
// other directory has been listed since.
void continueSearch(DosFileCallEnv& env, Registers& r, Search& search, bool first) {
  DosFileState& state = env.state;
  if (first || state.listedDirectory != search.directory) {
    const DosPath dir = state.searchDirectories[search.directory];
    state.listedDirectory = UINT32_MAX;
    DosStatus s = withDrive(env, search.drive, kCriticalAreaDirectory,
                            [&] { return entriesOf(env, dir, state.listedEntries); });
    if (!finish(r, s)) return;
    state.listedDirectory = search.directory;
  }
  const std::vector<DosDirEntry>& entries = state.listedEntries;
  for (size_t i = search.next; i < entries.size(); ++i) {
    const DosDirEntry& e = entries[i];
    if (!attributesMatch(e.attributes, search.attribute)) continue;
    if (!matchesPattern(search.pattern, e.name)) continue;
    search.next = static_cast<uint16_t>(std::min<size_t>(i + 1, 0xFFFF));
    writeSearch(env, search);
    writeEntry(env, e);
    r.setCarry(false);
    return;
  }
  search.next = static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF));
  writeSearch(env, search);
  failWith(r, dos::kNoMoreFiles);
}

}  // namespace

// 0x4E: find the first entry matching the pattern DS:DX with attributes CX.
void dosFindFirst(DosFileCallEnv& env, Registers& r) {
  ParsedDosPath p;
  if (uint16_t e = readDosPath(env, r.ds, r.dx, true, p)) {
    failWith(r, e);
    return;
  }
  if (p.path.isRoot() || p.trailingSeparator) {
    failWith(r, dos::kPathNotFound);
    return;
  }
  Search search;
  search.drive = p.path.drive;
  search.pattern = patternOf(p.path.parts.back());
  search.attribute = r.cl();
  DosPath dir = p.path.parent();
  if (p.device != DosDevice::None) {  // devices are not directory entries
    std::vector<DosDirEntry> entries;
    DosStatus s = withDrive(env, dir.drive, kCriticalAreaDirectory,
                            [&] { return entriesOf(env, dir, entries); });
    if (finish(r, s)) failWith(r, dos::kNoMoreFiles);
    return;
  }
  search.directory = directoryIndex(env.state, dir);
  continueSearch(env, r, search, true);
}

// 0x4F: the next entry of the search in the DTA.
void dosFindNext(DosFileCallEnv& env, Registers& r) {
  Search search;
  uint8_t drive = env.memory.read8(dtaAt(env, dos::dta::kDrive));
  search.directory = env.memory.read32(dtaAt(env, dos::dta::kDirectory));
  if (drive == 0 || drive > kDosDriveCount ||
      search.directory >= env.state.searchDirectories.size() ||
      env.state.searchDirectories[search.directory].drive != drive - 1) {
    failWith(r, dos::kNoMoreFiles);
    return;
  }
  search.drive = static_cast<uint8_t>(drive - 1);
  env.memory.copyOut(dtaAt(env, dos::dta::kPattern), search.pattern.data(), search.pattern.size());
  search.attribute = env.memory.read8(dtaAt(env, dos::dta::kSearchAttribute));
  search.next = env.memory.read16(dtaAt(env, dos::dta::kNextIndex));
  continueSearch(env, r, search, false);
}

}  // namespace qv
