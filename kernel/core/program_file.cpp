#include "kernel/core/program_file.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "kernel/core/number_text.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

uint8_t programByte(const Kernel& k, uint16_t offset) {
  return k.mem.read8(k.programSegment, offset);
}

namespace {

// Where a program's bytes come from: a DOS file handle or a host file.
class ProgramInput {
 public:
  virtual ~ProgramInput() = default;
  // Reads up to `count` bytes to the linear address `to`; returns the DOS
  // error code, `got` the bytes that arrived.
  virtual uint16_t read(uint32_t to, uint16_t count, uint16_t& got) = 0;
};

class DosInput : public ProgramInput {
 public:
  DosInput(Kernel& k, uint16_t handle) : k_(k), handle_(handle) {}
  uint16_t read(uint32_t to, uint16_t count, uint16_t& got) override {
    return dosRead(k_, handle_, to, count, got);
  }

 private:
  Kernel& k_;
  uint16_t handle_;
};

// The executable's own host file, from the program's offset in it.
class HostInput : public ProgramInput {
 public:
  HostInput(Kernel& k, int fd, off_t at) : k_(k), fd_(fd), at_(at) {}
  ~HostInput() override { ::close(fd_); }
  uint16_t read(uint32_t to, uint16_t count, uint16_t& got) override {
    got = 0;
    std::vector<uint8_t> bytes(count);
    while (got < count) {
      const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, at_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return kDosGeneralFailure;
      if (n == 0) break;
      got = static_cast<uint16_t>(got + n);
      at_ += n;
    }
    k_.mem.copyIn(to, bytes.data(), got);
    return 0;
  }

 private:
  static constexpr uint16_t kDosGeneralFailure = 31;
  Kernel& k_;
  int fd_;
  off_t at_;
};

// Reads up to `want` bytes to the program area from offset 0, in pieces DOS can
// move. Returns the DOS error code; `got` counts the bytes that arrived.
uint16_t readBody(Kernel& k, ProgramInput& in, uint32_t want, uint32_t& got) {
  got = 0;
  while (got < want) {
    const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(want - got, 0x8000));
    uint16_t n = 0;
    const uint16_t error = in.read(Memory::linear(k.programSegment, 0) + got, piece, n);
    if (error != 0) return error;
    got += n;
    if (n < piece) break;
  }
  return 0;
}

// The checks of the load once the input is at the program's first byte.
bool readProgram(Kernel& k, ProgramInput& in) {
  uint16_t got = 0;
  const uint32_t header = Memory::linear(k.programSegment, 0);
  if (const uint16_t error = in.read(header, kProgramHeaderSize, got)) {
    k.dos.errorWord = error;
    return fail(k, err::kDiskError);
  }
  uint8_t head[kProgramHeaderSize] = {};
  for (uint16_t i = 0; i < got && i < kProgramHeaderSize; ++i) head[i] = k.mem.read8(header + i);
  if (checkProgramHeader(head, got) != ProgramHeaderCheck::Valid)
    return fail(k, err::kInvalidProgramFile);
  k.program.commonCount = k.mem.read8(header + 5);

  const uint32_t limit = k.config.programAreaSize;
  uint32_t size = 0;
  if (const uint16_t error = readBody(k, in, limit + 1, size)) {
    k.dos.errorWord = error;
    return fail(k, err::kDiskError);
  }
  if (size > limit) return fail(k, err::kProgramTooLarge);
  k.program.endOffset = static_cast<uint16_t>(size);
  return true;
}

// The last place of the first activation: the linked name beside the running
// executable on the host, outside the drives. Without a file there the state
// of the DOS attempts stands.
bool loadBesideExecutable(Kernel& k, std::string_view name) {
  if (!k.config.openBesideExecutable) return false;
  const int fd = k.config.openBesideExecutable(name);
  if (fd < 0) return false;
  closeAllFiles(k);
  fullReset(k);
  k.program.endOffset = 0;
  k.dos.errorWord = 0;
  HostInput in(k, fd, static_cast<off_t>(k.config.programOffset));
  const bool ok = readProgram(k, in);
  if (!ok) k.program.endOffset = 0;
  return ok;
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
  bool ok = true;
  if (fromOwnExe) {
    if (const uint16_t error = dosSeek(k, handle, k.config.programOffset)) {
      k.dos.errorWord = error;
      ok = fail(k, err::kDiskError);
    }
  }
  if (ok) {
    DosInput in(k, handle);
    ok = readProgram(k, in);
  }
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
    if (!loadProgram(k, rooted, true) && !loadBesideExecutable(k, relative)) {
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
