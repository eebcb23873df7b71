// Linked executables run: built by the real linker from the real kernels,
// started headless in a directory of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "linker/linker.h"
#include "tests/unit/temporary_drive.h"
#include "tools/lib/assembler.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Reports the end of input at once, so a link that has to ask for a name fails instead of waiting;
// the collected text then explains the failure.
class QuietConsole : public LinkerConsole {
 public:
  std::string written;
  void write(std::string_view text) override { written += text; }
  std::optional<std::string> readLine() override { return std::nullopt; }
};

struct RunResult {
  // Stays -1 when the command could not be started or did not exit normally.
  int status = -1;
  std::string output;
};

class LinkedRun : public ::testing::Test {
 protected:
  test::TemporaryDrive temporary{"qvlinked"};
  // Initialised from temporary, so it must be declared after it.
  const fs::path dir = temporary.path();
  fs::path old;
  const fs::path binaries = QV_BINARY_DIR;

  // The link lines use bare names, which are resolved in the current directory. TearDown restores
  // the old one before the fixture's members, and with them the temporary directory, are
  // destroyed.
  void SetUp() override {
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override { fs::current_path(old); }

  // Assembles the source and stores it under the name as given. The tests use upper case here and
  // lower case on the link line: "hello" finds HELLO.$QV, while the output keeps the typed case,
  // hello.EXE.
  void program(const std::string& name, const std::string& source) {
    AsmOutput out = assemble(source, name);
    ASSERT_TRUE(out.ok()) << out.errors[0].text();
    std::ofstream(dir / (name + ".$QV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(out.program.data()),
               static_cast<std::streamsize>(out.program.size()));
  }

  // The kernel is named by its full path, so the linker's default kernel and its directory play no
  // part and the second argument can stay empty.
  void link(const std::string& kernel, const std::string& line) {
    QuietConsole c;
    ASSERT_EQ(runLinker({(binaries / kernel).string() + " " + line, ""}, c), 0) << c.written;
  }

  // Runs `exe` (a path from `from`, by default the test's directory) headless
  // with a key script; the output is its standard output and the screen dump.
  RunResult run(const std::string& exe, const std::string& keys = "", fs::path from = {}) {
    if (from.empty()) from = dir;
    // The time limit turns a program that never ends into a failed status instead of a hung test.
    std::string cmd = "cd '" + from.string() + "' && timeout 60 ./" + exe + " --headless";
    if (!keys.empty()) cmd += " --keys '" + keys + "'";
    RunResult r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    // The output is read to its end before pclose waits, since a child blocked on a full pipe
    // would never exit.
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
};

constexpr const char* kHello =
    "    push \"Hello from a linked program\"\n"
    "    PRINT_ITEM\n"
    "    PRINT_END_OF_LINE\n"
    "    END\n";

TEST_F(LinkedRun, RunsItsProgramAndIgnoresLaterCommands) {
  program("HELLO", kHello);
  program("OTHER", "    push \"other program\"\n    PRINT_ITEM\n    END\n");
  for (const char* kernel : {"qvrt", "qvrts"}) {
    link(kernel, "hello hello");
    // OTHER.$QV does exist here, so the absence of its text shows that the typed command was not
    // carried out, not that the file was missing.
    RunResult r = run("hello.EXE", "r other{Enter}");
    EXPECT_EQ(r.status, 0) << kernel;
    EXPECT_NE(r.output.find("Hello from a linked program"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("other program"), std::string::npos) << r.output;
    fs::remove(dir / "hello.EXE");
  }
}

TEST_F(LinkedRun, ARenamedExecutableCannotFindItself) {
  program("HELLO", kHello);
  link("qvrt", "hello hello /p");
  EXPECT_NE(run("hello.EXE").output.find("Hello from a linked program"), std::string::npos);
  fs::rename(dir / "hello.EXE", dir / "renamed.EXE");
  // The executable looks for its program under the name it was linked with, hello.EXE, which is
  // gone after the rename.
  RunResult r = run("renamed.EXE");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Cannot find EXE file in current or root directory"), std::string::npos)
      << r.output;
}

TEST_F(LinkedRun, RunsFromAnyDirectoryWhenItKeepsItsName) {
  program("HELLO", kHello);
  program("OTHER", "    push \"other program\"\n    PRINT_ITEM\n    END\n");
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "work");
  for (const char* kernel : {"qvrt", "qvrts"}) {
    link(kernel, "hello hello");
    fs::copy_file(dir / "hello.EXE", dir / "bin/hello.EXE", fs::copy_options::overwrite_existing);
    // With the first output removed, bin/hello.EXE is the one copy left, so a run started from
    // work has to find it in the executable's own directory.
    fs::remove(dir / "hello.EXE");
    RunResult r = run("../bin/hello.EXE", "", dir / "work");
    EXPECT_EQ(r.status, 0) << kernel;
    EXPECT_NE(r.output.find("Hello from a linked program"), std::string::npos) << r.output;

    // The current directory comes first: a file of the linked name there is
    // the one loaded.
    link(kernel, "other work/hello");
    r = run("../bin/hello.EXE", "", dir / "work");
    EXPECT_NE(r.output.find("other program"), std::string::npos) << kernel << r.output;
    // This copy must go before the rename below, or the renamed executable would find it and run
    // instead of stopping with status 1.
    fs::remove(dir / "work/hello.EXE");

    fs::rename(dir / "bin/hello.EXE", dir / "bin/renamed.EXE");
    r = run("../bin/renamed.EXE", "", dir / "work");
    EXPECT_EQ(r.status, 1) << kernel;
    EXPECT_NE(r.output.find("Cannot find EXE file in current or root directory"), std::string::npos)
        << r.output;
    fs::remove(dir / "bin/renamed.EXE");
  }
}

TEST_F(LinkedRun, AnOutputDifferingOnlyInCaseIsReplacedAndRuns) {
  program("HELLO", kHello);
  program("OTHER", "    push \"other program\"\n    PRINT_ITEM\n    END\n");
  link("qvrt", "other OUT");
  link("qvrt", "hello out");
  // The second link removes OUT.EXE and leaves out.EXE, although the two names differ on a
  // case-sensitive file system.
  EXPECT_FALSE(fs::exists(dir / "OUT.EXE"));
  RunResult r = run("out.EXE");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Hello from a linked program"), std::string::npos) << r.output;
}

TEST_F(LinkedRun, TheSmallKernelStopsAtASquareRootUnlessTrapped) {
  // The line number set here is the one the message ends with, "at 10".
  program("ROOT",
          "    setLine 10\n"
          "    push 2\n"
          "    squareRoot\n"
          "    PRINT_ITEM\n"
          "    END\n");
  // The same operation with a handler set: control passes to it, and it prints the error number,
  // 12, instead of the program stopping.
  program("TRAPPED",
          "    ON_ERROR_GOTO handler\n"
          "    setLine 20\n"
          "    push 2\n"
          "    squareRoot\n"
          "    PRINT_ITEM\n"
          "    END\n"
          "handler:\n"
          "    push \"trapped error \"\n"
          "    PRINT_ITEM\n"
          "    errorNumber\n"
          "    PRINT_ITEM\n"
          "    END\n");
  link("qvrts", "root root");
  RunResult r = run("root.EXE");
  EXPECT_NE(r.output.find("Operation not available in small version at 10"), std::string::npos)
      << r.output;
  link("qvrts", "trapped trapped");
  EXPECT_NE(run("trapped.EXE").output.find("trapped error 12"), std::string::npos);
  // The unchanged ROOT program linked with the full kernel prints the root, so the earlier stop
  // comes from the small kernel and not from the program.
  link("qvrt", "root full");
  EXPECT_NE(run("full.EXE").output.find("1.4142136"), std::string::npos);
}

}  // namespace
}  // namespace qv
