// Any kernel file and program file joined by the linker: the first two bytes
// give the program file's length, then the program file, the rest is the
// kernel. The linker writes an executable or refuses with a message; answers
// to its prompts are "y" and then the end of input.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "linker/linker.h"

namespace {

class Console : public qv::LinkerConsole {
 public:
  void write(std::string_view) override {}
  std::optional<std::string> readLine() override {
    if (answers_-- > 0) return std::string("y");
    return std::nullopt;
  }

 private:
  int answers_ = 2;
};

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

const std::string& scratch() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qv-fuzz-link-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t programSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string& dir = scratch();
  writeFile(dir + "/PROG.$QV", data + 2, programSize);
  writeFile(dir + "/KERNEL", data + 2 + programSize, size - 2 - programSize);
  std::error_code ec;
  std::filesystem::remove(dir + "/OUT.EXE", ec);
  Console console;
  (void)qv::runLinker({dir + "/KERNEL," + dir + "/PROG," + dir + "/OUT /p", dir}, console);
  return 0;
}
