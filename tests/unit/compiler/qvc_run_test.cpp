// qvc --run: compile and run in the console in one step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/unit/temporary_drive.h"

namespace qv::basic {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QvcRun : public ::testing::Test {
 protected:
  // `qvc ARGS` in the test's directory with `input` as standard input.
  int qvc(const std::string& args, const std::string& input = "") {
    std::ofstream(dir_ / "in", std::ios::binary) << input;
    const std::string cmd =
        "cd '" + dir_.string() + "' && '" QV_BINARY_DIR "/qvc' " + args + " <in >out 2>err";
    const int raw = std::system(cmd.c_str());
    out_ = slurp(dir_ / "out");
    err_ = slurp(dir_ / "err");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  test::TemporaryDrive temporary_{"qvc_run"};
  const fs::path dir_ = temporary_.path();
  std::string out_, err_;
};

TEST_F(QvcRun, CompilesAndRunsWithInputArgumentsAndTheRunsStatus) {
  std::ofstream(dir_ / "long_program_name.bas")
      << "LINE INPUT \"Who? \"; a$\nPRINT \"Hello \"; a$; \" [\"; COMMAND$; \"]\"\nx = 1 / 0\n";
  EXPECT_EQ(qvc("--run long_program_name.bas -- one two", "Ada\n"), 1) << err_;
  // The program's command tail names it on its own drive, then the ARGS.
  EXPECT_EQ(out_, "Who? Ada\nHello Ada [ Z:\\LONG_PRO.$QV one two]\n\nDivision by zero at 3\n");
  // Nothing is written beside the source.
  EXPECT_FALSE(fs::exists(dir_ / "long_program_name.$QV"));
  EXPECT_EQ(err_, "");
}

TEST_F(QvcRun, NothingRunsOnACompileErrorAndRunGoesWithNoOutputFile) {
  std::ofstream(dir_ / "bad.bas") << "PRINT \"never\"\nGOTO Nowhere\n";
  EXPECT_EQ(qvc("--run bad.bas", ""), 1);
  EXPECT_EQ(out_, "");
  std::ofstream(dir_ / "good.bas") << "PRINT 1\n";
  EXPECT_EQ(qvc("--run --exe good.bas"), 2);
  EXPECT_EQ(qvc("--run -o x good.bas"), 2);
  EXPECT_EQ(qvc("good.bas extra"), 2);
  EXPECT_EQ(out_, "");
}

}  // namespace
}  // namespace qv::basic
