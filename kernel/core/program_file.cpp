#include "kernel/core/program_file.h"

#include <cctype>

#include "kernel/core/number_text.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

uint8_t programByte(const Kernel& k, uint16_t offset) {
  return k.mem.read8(k.programSegment, offset);
}

namespace {

// Reads up to `want` bytes to the program area from offset 0, in pieces DOS can
// move. Returns the DOS error code; `got` counts the bytes that arrived.
uint16_t readBody(Kernel& k, uint16_t handle, uint32_t want, uint32_t& got) {
  got = 0;
  while (got < want) {
    const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(want - got, 0x8000));
    uint16_t n = 0;
    const uint16_t error = dosRead(k, handle, Memory::linear(k.programSegment, 0) + got, piece, n);
    if (error != 0) return error;
    got += n;
    if (n < piece) break;
  }
  return 0;
}

// The checks of the load after a successful open; the caller closes the file.
bool readProgram(Kernel& k, uint16_t handle, bool fromOwnExe) {
  if (fromOwnExe) {
    if (const uint16_t error = dosSeek(k, handle, k.config.programOffset)) {
      k.dos.errorWord = error;
      return fail(k, err::kDiskError);
    }
  }
  uint16_t got = 0;
  const uint32_t header = Memory::linear(k.programSegment, 0);
  if (const uint16_t error = dosRead(k, handle, header, kProgramHeaderSize, got)) {
    k.dos.errorWord = error;
    return fail(k, err::kDiskError);
  }
  bool valid = got == kProgramHeaderSize;
  for (size_t i = 0; valid && i < kProgramMagic.size(); ++i)
    valid = k.mem.read8(header + i) == static_cast<uint8_t>(kProgramMagic[i]);
  if (!valid || k.mem.read8(header + 4) != kProgramVersion)
    return fail(k, err::kInvalidProgramFile);
  k.program.commonCount = k.mem.read8(header + 5);

  const uint32_t limit = k.config.programAreaSize;
  uint32_t size = 0;
  if (const uint16_t error = readBody(k, handle, limit + 1, size)) {
    k.dos.errorWord = error;
    return fail(k, err::kDiskError);
  }
  if (size > limit) return fail(k, err::kProgramTooLarge);
  k.program.endOffset = static_cast<uint16_t>(size);
  return true;
}

}  // namespace

bool loadProgram(Kernel& k, const std::string& name, bool fromOwnExe) {
  k.program.endOffset = 0;
  k.dos.errorWord = 0;
  uint16_t handle = 0;
  if (const uint16_t error = dosOpenRead(k, name, handle)) {
    k.dos.errorWord = error;
    return fail(k, err::kFileNotFound);
  }
  const bool ok = readProgram(k, handle, fromOwnExe);
  dosClose(k, handle);
  if (!ok) k.program.endOffset = 0;
  return ok;
}

bool completeFileName(Kernel& k, std::string& name) {
  if (!popText(k)) return false;
  name = std::string(workText(k));
  if (name.empty() || name.back() == '\\') return fail(k, err::kInvalidFileName);
  if (name.back() == '.') {
    name.pop_back();
    return true;
  }
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == '.') return true;
    if (name[i] == '\\') break;
  }
  name += ".$QV";
  return true;
}

bool loadFromOwnExe(Kernel& k) {
  const std::string rooted(k.config.command());
  const std::string relative = !rooted.empty() && rooted[0] == '\\' ? rooted.substr(1) : rooted;
  closeAllFiles(k);
  fullReset(k);
  if (!loadProgram(k, relative, true)) {
    if (k.errorCode == err::kProgramTooLarge) {
      k.config.loadFromExe = 0;
      return false;
    }
    closeAllFiles(k);
    fullReset(k);
    if (!loadProgram(k, rooted, true)) {
      k.errorCode = 0;
      dosWrite(k, "Cannot find EXE file in current or root directory\n");
      k.program.terminate = true;
      return false;
    }
  }
  k.config.loadFromExe = 0;
  return runProgram(k);
}

bool executePromptCommand(Kernel& k) {
  if (k.config.loadFromExe) return loadFromOwnExe(k);
  if (k.config.lockedProgram) return true;
  const std::string_view line = k.config.command();
  if (line.empty()) return true;
  const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
  if (command != 'r' && command != 'l') return fail(k, err::kInvalidOperation);
  size_t at = 1;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at == line.size()) return command == 'r' ? runProgram(k) : fail(k, err::kInvalidFileName);
  if (!storeText(k, kFirstTemporary, -1, line.substr(at)) || !pushVariable(k, kFirstTemporary))
    return false;
  if (!loadNamedProgram(k)) return false;
  return command == 'r' ? runProgram(k) : true;
}

}  // namespace qv
