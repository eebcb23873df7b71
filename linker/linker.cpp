// The linker's steps: the command line's names, the kernel and the program
// read and checked, the executable written and its configuration patched.
#include "linker/linker.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "kernel/core/program_header.h"
#include "kernel/resident/config_block.h"
#include "linker/elf_sections.h"
#include "linker/host_names.h"
#include "tools/lib/file_io.h"
#include "tools/lib/program_main.h"

namespace qv {

namespace {

constexpr size_t kCopyBufferSize = 25600;
constexpr size_t kMaxAnswer = 63;      // characters of a prompt answer
constexpr size_t kMaxNameLength = 79;  // longer names are refused
constexpr const char* kDefaultKernel = "QVRT.EXE";
// Far beyond any kernel executable; the program's offset in the linked one is
// a 32-bit field.
constexpr size_t kMaxKernelBytes = size_t{1} << 30;
constexpr size_t kMaxProgramBytes = kProgramHeaderSize + kMaxBodySize;

// An error that ends the link: the message was written.
struct Abandon {
  int exitCode;
};

class Linker {
 public:
  Linker(const LinkerSetup& setup, LinkerConsole& console) : setup_(setup), out_(console) {}

  int run() {
    out_.write(std::string("Quorvale Linker Version ") + kQuorvaleVersion + "\r\n");
    try {
      buffer_.resize(kCopyBufferSize);
    } catch (const std::bad_alloc&) {
      out_.write("Insufficient memory to execute Quorvale Linker\r\n");
      return 1;
    }
    try {
      std::string line = setup_.commandLine;
      scanOptions(line);
      splitFields(line);
      takeKernel();
      takeProgram();
      takeOutput();
      copyAndPatch();
    } catch (const Abandon& a) {
      return a.exitCode;
    }
    return 0;
  }

 private:
  // Options from the end of the line towards its start; each '/' and the
  // character after it leave the line. A '/' followed by two or more name
  // characters belongs to a host path and is no option.
  void scanOptions(std::string& line) {
    for (size_t i = line.size(); i-- > 0;) {
      if (line[i] != '/') continue;
      if (i + 2 < line.size() && !isBreak(line[i + 2]) && !isBreak(line[i + 1])) continue;
      char c = i + 1 < line.size() && !isBreak(line[i + 1])
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[i + 1])))
                   : '\0';
      if (c != 'P') {
        out_.write(std::string("Invalid command line option: /") + (c ? std::string(1, c) : ""));
        throw Abandon{2};
      }
      shrinkArea_ = true;
      line.erase(i, 2);
    }
  }

  static bool isBreak(char c) { return c == ' ' || c == ','; }

  void splitFields(const std::string& line) {
    size_t pos = 0;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t start = pos;
    while (pos < line.size() && !isBreak(line[pos])) ++pos;
    kernelName_ = line.substr(start, pos - start);
    // A leading comma stands for the default kernel: ,PROG,OUT sets the kernel to QVRT.EXE. A
    // blank line leaves the field empty, and takeKernel then asks.
    if (kernelName_.empty() && pos < line.size()) kernelName_ = kDefaultKernel;
    for (std::string* field : {&programName_, &outputName_}) {
      while (pos < line.size() && isBreak(line[pos])) ++pos;
      start = pos;
      while (pos < line.size() && !isBreak(line[pos])) ++pos;
      *field = line.substr(start, pos - start);
    }
  }

  std::string ask(const char* prompt) {
    out_.write(prompt);
    auto answer = out_.readLine();
    // The end of input has to stop the link here, because the callers' loops would otherwise ask
    // forever.
    if (!answer) {
      out_.write("\r\nNo more input: link abandoned\r\n");
      throw Abandon{1};
    }
    if (answer->size() > kMaxAnswer) answer->resize(kMaxAnswer);
    return *answer;
  }

  void reportDosError(int code, const std::string& name) {
    switch (code) {
      case 2: out_.write("File [" + name + "] not found.\r\n"); break;
      case 3: out_.write("Invalid path specifier\r\n"); break;
      case 15: out_.write("Invalid drive specifier\r\n"); break;
      case -1: out_.write("Disk full or bad sectors\r\n"); break;
      default: out_.write("DOS error code: " + std::to_string(code) + "\r\n");
    }
  }

  // Completes `name`; refuses names DOS would not take. Empty on refusal.
  std::optional<std::string> complete(const std::string& name, const char* extension) {
    auto full = completeName(name, extension);
    if (!full) {
      reportDosError(2, name);
      return std::nullopt;
    }
    // The limit applies to the completed name, so an added extension counts towards it.
    if (full->size() > kMaxNameLength) {
      reportDosError(3, *full);
      return std::nullopt;
    }
    return full;
  }

  // The host file of a kernel name: as named or without its .EXE (Linux
  // executables have no extension), here or, for a name without a directory,
  // beside the linker itself.
  std::optional<std::string> findKernel(const std::string& name) {
    std::vector<std::string> candidates = {name};
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Requires more than four characters, so that .EXE alone does not shrink to an empty
    // candidate.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0)
      candidates.push_back(name.substr(0, name.size() - 4));
    if (name.find('/') == std::string::npos && !setup_.ownDirectory.empty()) {
      // The count is taken first so that the loop does not process its own additions. QVRT.EXE is
      // tried as QVRT.EXE, QVRT, and then both again in the linker's directory; the first match
      // wins.
      size_t n = candidates.size();
      for (size_t i = 0; i < n; ++i)
        candidates.push_back(setup_.ownDirectory + "/" + candidates[i]);
    }
    for (const auto& c : candidates)
      if (auto found = findHostFile(c)) return found;
    return std::nullopt;
  }

  // The file's bytes, or nothing with its DOS error reported; `invalid` is
  // the message for what cannot be one (not a regular file, too large).
  std::optional<std::vector<uint8_t>> readInput(const std::string& path, const std::string& name,
                                                size_t maxBytes, const std::string& invalid) {
    std::string why;
    int error = 0;
    auto bytes = readWholeFile(path, maxBytes, why, &error);
    if (bytes) return bytes;
    if (error == EINVAL || error == EFBIG)
      out_.write(invalid + " [" + name + "]\r\n");
    else
      reportDosError(dosErrorFor(error), name);
    return std::nullopt;
  }

  void takeKernel() {
    std::string name = kernelName_;
    bool given = !name.empty();
    while (true) {
      if (!given) {
        name = ask("Enter kernel EXE file name [QVRT.EXE] > ");
        if (name.empty()) name = kDefaultKernel;
      }
      given = false;
      auto full = complete(name, ".EXE");
      if (!full) continue;
      auto path = findKernel(*full);
      if (!path) {
        reportDosError(missingFileError(*full), *full);
        continue;
      }
      auto bytes = readInput(*path, *full, kMaxKernelBytes, "Invalid kernel EXE file");
      if (!bytes) continue;
      auto block = findSection(*bytes, kConfigSectionName);
      bool valid = block && block->size >= kConfigBlockSize;
      const uint8_t* sig = valid ? bytes->data() + block->offset : nullptr;
      if (valid && sig[1] == kSignatureSmall)
        out_.write("Linking with Small Version of Run-Time Kernel\r\n\n");
      valid = valid && sig[0] == kSignatureFirst &&
              (sig[1] == kSignatureFull || sig[1] == kSignatureSmall) &&
              sig[2] == kSignatureVersion && sig[kConfigLoadFromExe] == 0;
      if (!valid) {
        out_.write("Invalid kernel EXE file [" + *full + "]\r\n");
        continue;
      }
      kernelPath_ = *path;
      kernel_ = std::move(*bytes);
      block_ = block->offset;
      return;
    }
  }

  void takeProgram() {
    std::string name = programName_;
    bool given = !name.empty();
    while (true) {
      if (!given) name = ask("Enter compiled program file name [.$QV] > ");
      given = false;
      if (name.empty()) continue;
      auto full = complete(name, ".$QV");
      if (!full) continue;
      auto path = findHostFile(*full);
      if (!path) {
        reportDosError(missingFileError(*full), *full);
        continue;
      }
      const char* invalid = "Invalid compiled program file";
      auto bytes = readInput(*path, *full, kMaxProgramBytes, invalid);
      if (!bytes) continue;
      // The kernel's loader takes exactly what this check takes.
      const ProgramHeaderCheck header = checkProgramHeader(bytes->data(), bytes->size());
      if (header == ProgramHeaderCheck::NotAProgram) {
        out_.write(std::string(invalid) + " [" + *full + "]\r\n");
        continue;
      }
      if (header == ProgramHeaderCheck::OtherVersion) {
        out_.write("Incorrect version of compiled program [" + *full +
                   "], re-compile with QVC ver " + kQuorvaleVersion + "\r\n");
        continue;
      }
      programPath_ = *path;
      program_ = std::move(*bytes);
      return;
    }
  }

  bool sameAsAnInput(const std::string& path) {
    return sameFile(path, kernelPath_) || sameFile(path, programPath_);
  }

  void takeOutput() {
    std::string name = outputName_;
    bool given = !name.empty();
    while (true) {
      if (!given) name = ask("Enter executable file name [.EXE] > ");
      given = false;
      if (name.empty()) continue;
      auto full = complete(name, ".EXE");
      if (!full) continue;
      // The existing file of that name, whatever the case of its letters, is
      // replaced: a second spelling beside it would be found first.
      std::vector<std::string> existing = matchingHostFiles(*full);
      existing.push_back(*full);
      if (std::any_of(existing.begin(), existing.end(),
                      [&](const std::string& p) { return sameAsAnInput(p); })) {
        out_.write("Output file must differ from the input files [" + *full + "]\r\n");
        continue;
      }
      std::string why;
      int error = 0;
      if (!output_.open(*full, true, why, error)) {
        if (error == EINVAL)
          out_.write("Output file must be a regular file [" + *full + "]\r\n");
        else  // creating a file fails as "not found" only for a missing directory
          reportDosError(error == ENOENT ? 3 : dosErrorFor(error), *full);
        continue;
      }
      otherSpellings_.clear();
      for (const std::string& p : existing)
        if (p != *full) otherSpellings_.push_back(p);
      outputPath_ = *full;
      return;
    }
  }

  // Writes `bytes` through the copy buffer, a block at a time.
  void copy(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kCopyBufferSize) {
      size_t n = std::min(kCopyBufferSize, bytes.size() - at);
      std::copy_n(bytes.begin() + at, n, buffer_.begin());
      if (std::fwrite(buffer_.data(), 1, n, output_.stream()) != n)
        fail(errno == 0 ? ENOSPC : errno);
    }
  }

  void patch(uint64_t at, const std::vector<uint8_t>& bytes) {
    if (std::fseek(output_.stream(), static_cast<long>(at), SEEK_SET) != 0) fail(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), output_.stream()) != bytes.size()) fail(errno);
  }

  // A failure after the output was opened: report it, drop the partial
  // executable (the file it was to replace stays as it was) and end with
  // status 1.
  [[noreturn]] void fail(int error) {
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    reportDosError(full ? -1 : dosErrorFor(error), outputPath_);
    output_.abandon();
    throw Abandon{1};
  }

  void copyAndPatch() {
    copy(kernel_);
    copy(program_);
    std::string base = baseName(outputPath_);
    std::vector<uint8_t> command = {'\\'};
    command.insert(command.end(), base.begin(), base.end());
    command.resize(std::min(command.size(), kConfigCommandBufferSize - 1));
    command.push_back(0);
    patch(block_ + kConfigCommandBuffer, command);
    for (size_t field : {kConfigAutoRun, kConfigLoadFromExe, kConfigLockedProgram})
      patch(block_ + field, {1});
    uint32_t size = static_cast<uint32_t>(kernel_.size());
    patch(block_ + kConfigProgramOffset,
          {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
           static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)});
    if (shrinkArea_) {
      // The program file size less 4, kept within the 16-bit field: a body of
      // 65535 bytes still fits the area.
      size_t area = std::min<size_t>(program_.size() - 4, 65535);
      patch(block_ + kConfigProgramAreaSize,
            {static_cast<uint8_t>(area), static_cast<uint8_t>(area >> 8)});
    }
    int error = 0;
    if (!output_.commit(error)) fail(error);
    for (const std::string& p : otherSpellings_) unlink(p.c_str());
  }

  const LinkerSetup& setup_;
  LinkerConsole& out_;
  std::vector<uint8_t> buffer_;
  bool shrinkArea_ = false;
  std::string kernelName_, programName_, outputName_;
  std::string kernelPath_, programPath_, outputPath_;
  std::vector<std::string> otherSpellings_;  // of the output, removed once it is written
  std::vector<uint8_t> kernel_, program_;
  uint64_t block_ = 0;
  ReplacingFile output_;
};

}  // namespace

int runLinker(const LinkerSetup& setup, LinkerConsole& console) {
  return Linker(setup, console).run();
}

}  // namespace qv
