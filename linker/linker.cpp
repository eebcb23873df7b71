/*
 * Joins a run-time kernel and a compiled program into one executable: the kernel's bytes, then the
 * program's, with the kernel's configuration block patched to describe the result. Names come from
 * the command line or, when absent or refused, from prompts that repeat until one is accepted.
 * Both inputs are read completely into memory before the output is created, since takeOutput needs
 * their paths to avoid overwriting them. Errors that end the link are thrown as Abandon and become
 * the exit code in run.
 */
#include "linker/linker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "kernel/core/program_header.h"
#include "kernel/resident/config_block.h"
#include "linker/elf_sections.h"
#include "linker/host_names.h"

namespace qv {

namespace {

constexpr size_t kCopyBufferSize = 25600;
constexpr size_t kMaxAnswer = 63;      // characters of a prompt answer
constexpr size_t kMaxNameLength = 79;  // longer names are refused
constexpr const char* kDefaultKernel = "QVRT.EXE";

// An error that ends the link: the message was written.
struct Abandon {
  int exitCode;
};

class FileCloser {
 public:
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

class Linker {
 public:
  Linker(const LinkerSetup& setup, LinkerConsole& console) : setup_(setup), out_(console) {}

  int run() {
    out_.write("Quorvale Linker Version 3.01\r\n");
    try {
      // copy depends on this size: it fills the buffer by index and never enlarges it.
      buffer_.resize(kCopyBufferSize);
    } catch (const std::bad_alloc&) {
      out_.write("Insufficient memory to execute Quorvale Linker\r\n");
      return 1;
    }
    try {
      std::string line = setup_.commandLine;
      // Options must leave the line before it is split, or they would become part of the names.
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
    // Going backwards, an erase moves only characters already examined. In PROG/P OUT the '/' is
    // followed by one letter and a break, so it is an option and PROG OUT remains; in dir/prog two
    // letters follow, so it is a path.
    for (size_t i = line.size(); i-- > 0;) {
      if (line[i] != '/') continue;
      if (i + 2 < line.size() && !isBreak(line[i + 2]) && !isBreak(line[i + 1])) continue;
      char c = i + 1 < line.size() && !isBreak(line[i + 1])
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[i + 1])))
                   : '\0';
      if (c != 'P') {
        out_.write(std::string("Invalid command line option: /") + (c ? std::string(1, c) : ""));
        throw Abandon{1};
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

  static std::optional<std::vector<uint8_t>> readAll(const std::string& path, int& error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
      error = errno;
      return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
      bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; without this test a partly read
    // file would pass as complete.
    if (std::ferror(f.get())) {
      error = EIO;
      return std::nullopt;
    }
    return bytes;
  }

  void takeKernel() {
    std::string name = kernelName_;
    bool given = !name.empty();
    // A name from the command line gets one try. given is cleared before the checks, so each
    // refusal leads to the prompt.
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
      int error = 0;
      auto bytes = readAll(*path, error);
      if (!bytes) {
        reportDosError(dosErrorFor(error), *full);
        continue;
      }
      auto block = findSection(*bytes, kConfigSectionName);
      bool valid = block && block->size >= kConfigBlockSize;
      // sig is null when the section is absent or too short. Each use below tests valid first, and
      // && stops before the null pointer is read.
      const uint8_t* sig = valid ? bytes->data() + block->offset : nullptr;
      if (valid && sig[1] == kSignatureSmall)
        out_.write("Linking with Small Version of Run-Time Kernel\r\n\n");
      // The load-from-exe flag must still be 0. copyAndPatch sets it to 1 in its output, so an
      // executable that is already linked is not accepted as a kernel.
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
      struct stat st;
      // Keeps the permission bits for the output, with 0755 if they cannot be read.
      kernelMode_ = stat(path->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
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
      int error = 0;
      auto bytes = readAll(*path, error);
      if (!bytes) {
        reportDosError(dosErrorFor(error), *full);
        continue;
      }
      // The length is tested before the bytes are read. A wrong magic and a wrong version have
      // separate messages, because the second file is a compiled program that needs compiling
      // again.
      if (bytes->size() < 4 ||
          std::string_view(reinterpret_cast<const char*>(bytes->data()), 4) != kProgramMagic) {
        out_.write("Invalid compiled program file [" + *full + "]\r\n");
        continue;
      }
      if (bytes->size() < 5 || (*bytes)[4] != kProgramVersion) {
        out_.write("Incorrect version of compiled program [" + *full +
                   "], re-compile with QVC ver 3.01\r\n");
        continue;
      }
      programPath_ = *path;
      program_ = std::move(*bytes);
      return;
    }
  }

  bool sameAsAnInput(const std::string& path) {
    std::error_code ec;
    for (const auto& input : {kernelPath_, programPath_})
      if (std::filesystem::equivalent(path, input, ec)) return true;
    return false;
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
      // The name as typed is tested and removed too, even if the directory scan did not list it.
      existing.push_back(*full);
      // Must come before the unlink loop, which would otherwise delete an input file.
      if (std::any_of(existing.begin(), existing.end(),
                      [&](const std::string& p) { return sameAsAnInput(p); })) {
        out_.write("Output file must differ from the input files [" + *full + "]\r\n");
        continue;
      }
      for (const std::string& p : existing) unlink(p.c_str());
      File f(std::fopen(full->c_str(), "wb"));
      if (!f) {
        // Creating a file fails as "not found" only for a missing directory.
        reportDosError(errno == ENOENT ? 3 : dosErrorFor(errno), *full);
        continue;
      }
      outputPath_ = *full;
      output_ = std::move(f);
      return;
    }
  }

  // Writes `bytes` through the copy buffer, a block at a time.
  void copy(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kCopyBufferSize) {
      // The last block may be shorter: 60000 bytes go out as 25600, 25600 and 8800.
      size_t n = std::min(kCopyBufferSize, bytes.size() - at);
      std::copy_n(bytes.begin() + at, n, buffer_.begin());
      // A short write that left errno at 0 is reported as a full disk.
      if (std::fwrite(buffer_.data(), 1, n, output_.get()) != n) fail(errno == 0 ? ENOSPC : errno);
    }
  }

  void patch(uint64_t at, const std::vector<uint8_t>& bytes) {
    // The position counts from the start of the output. The kernel is copied there first, so
    // offsets in the kernel file hold for the output too.
    if (std::fseek(output_.get(), static_cast<long>(at), SEEK_SET) != 0) fail(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), output_.get()) != bytes.size()) fail(errno);
  }

  // A failure after the output was opened: report it, remove the partial
  // executable so nothing half-written looks runnable, and end with status 1.
  [[noreturn]] void fail(int error) {
    reportDosError(error == ENOSPC || error == EDQUOT ? -1 : dosErrorFor(error), outputPath_);
    // Closes the file before it is removed. After a failed fclose in copyAndPatch the pointer is
    // already released, so nothing is closed twice.
    output_.reset();
    unlink(outputPath_.c_str());
    throw Abandon{1};
  }

  void copyAndPatch() {
    copy(kernel_);
    copy(program_);
    std::string base = baseName(outputPath_);
    // Stores a backslash, the output's name without its directory, and a zero byte: out/GAME.EXE
    // becomes \GAME.EXE. A long name is cut to leave room for the zero.
    std::vector<uint8_t> command = {'\\'};
    command.insert(command.end(), base.begin(), base.end());
    command.resize(std::min(command.size(), kConfigCommandBufferSize - 1));
    command.push_back(0);
    patch(block_ + kConfigCommandBuffer, command);
    for (size_t field : {kConfigAutoRun, kConfigLoadFromExe, kConfigLockedProgram})
      patch(block_ + field, {1});
    // The program starts right behind the kernel, so its offset is the kernel's size, stored low
    // byte first: 0x00012345 is written as 45 23 01 00.
    uint32_t size = static_cast<uint32_t>(kernel_.size());
    patch(block_ + kConfigProgramOffset,
          {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
           static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)});
    // takeProgram accepted at least 5 bytes, so the subtraction below cannot wrap. A program of
    // 1004 bytes gives an area of 1000, and one of 70000 gives 65535.
    if (shrinkArea_) {
      // The program file size less 4, kept within the 16-bit field: a body of
      // 65535 bytes still fits the area.
      size_t area = std::min<size_t>(program_.size() - 4, 65535);
      patch(block_ + kConfigProgramAreaSize,
            {static_cast<uint8_t>(area), static_cast<uint8_t>(area >> 8)});
    }
    // Buffered data may reach the disk only now, so both calls are checked. release hands the file
    // over, so that the destructor does not close it a second time.
    if (std::fflush(output_.get()) != 0) fail(errno);
    if (std::fclose(output_.release()) != 0) fail(errno);
    // fopen creates the file without execute permission; the kernel's mode makes it runnable.
    chmod(outputPath_.c_str(), static_cast<mode_t>(kernelMode_));
  }

  // Held by reference, so the setup and the console must outlive the Linker. runLinker uses it
  // only within one expression.
  const LinkerSetup& setup_;
  LinkerConsole& out_;
  std::vector<uint8_t> buffer_;
  bool shrinkArea_ = false;
  std::string kernelName_, programName_, outputName_;
  std::string kernelPath_, programPath_, outputPath_;
  std::vector<uint8_t> kernel_, program_;
  // File offset of the configuration block, set by takeKernel and used as the base of each patch.
  uint64_t block_ = 0;
  unsigned kernelMode_ = 0755;
  File output_;
};

}  // namespace

int runLinker(const LinkerSetup& setup, LinkerConsole& console) {
  return Linker(setup, console).run();
}

}  // namespace qv
