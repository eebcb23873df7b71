// qvc as its users run it: exit statuses, nothing written on an error, the
// rendered diagnostics, the line markers and the linked executable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "tests/unit/temporary_drive.h"

namespace qv::basic {
namespace {

namespace fs = std::filesystem;

class Qvc : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // command reads it.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // Runs a shell command in the test's directory; its status, stderr in `err`.
  int run(const std::string& command, std::string* err = nullptr) {
    // The command runs after the cd, so relative names resolve in the temporary directory. Its
    // stderr goes to the file "err" there, which the next run overwrites.
    std::string full = "cd " + dir_.string() + " && " + command + " 2>" + (dir_ / "err").string();
    int status = std::system(full.c_str());
    if (err) {
      std::ifstream in(dir_ / "err");
      std::stringstream s;
      s << in.rdbuf();
      *err = s.str();
    }
    // -1 stands for a shell that did not exit normally, and cannot be mistaken for one of the
    // statuses 0 to 2 expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string qvc() const { return std::string(QV_BINARY_DIR) + "/qvc"; }
  std::string qvrt() const { return std::string(QV_BINARY_DIR) + "/qvrt"; }

  // Must stay declared before dir_, whose initializer asks it for the path; members are
  // initialized in declaration order.
  test::TemporaryDrive temporary_{"qvc_test"};
  const fs::path dir_ = temporary_.path();
};

// Without -o the output takes the source's stem plus ".$QV". Status 2 marks a wrong command line
// (no source, unknown option), status 1 a source that cannot be compiled, here because it does not
// exist.
TEST_F(Qvc, ExitStatusesAndOutputNames) {
  write("hello.bas", "PRINT \"hi\"\n");
  EXPECT_EQ(run(qvc() + " hello.bas"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "hello.$QV"));
  EXPECT_EQ(run(qvc() + " hello.bas -o other.prg"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "other.prg"));
  EXPECT_EQ(run(qvc() + " --help"), 0);
  EXPECT_EQ(run(qvc()), 2);
  EXPECT_EQ(run(qvc() + " --bogus hello.bas"), 2);
  EXPECT_EQ(run(qvc() + " missing.bas"), 1);
}

// Both errors come from one run, so the first does not stop the compiler. Columns count from 1: in
// "  GOTO Nowhere" the label starts at column 8. The source line is shown indented by two more
// blanks, which puts the caret behind 2 + 7 = 9 of them.
TEST_F(Qvc, AnErrorWritesNothingAndShowsEveryDiagnosticWithItsLine) {
  write("bad.bas", "PRINT 1\nFOR i = 1 TO 2\n  GOTO Nowhere\n");
  std::string err;
  EXPECT_EQ(run(qvc() + " bad.bas", &err), 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad.$QV"));
  EXPECT_EQ(err,
            "bad.bas:2:1: error: FOR without NEXT\n"
            "  FOR i = 1 TO 2\n"
            "  ^\n"
            "bad.bas:3:8: error: undefined label Nowhere\n"
            "    GOTO Nowhere\n"
            "         ^\n"
            "2 errors; nothing written\n");
}

// -S writes the text form that the program is laid out from: assembled, it
// gives the program's bytes.
TEST_F(Qvc, TextFormAssemblesToTheSameProgram) {
  std::string desk = std::string(QV_SOURCE_DIR) + "/examples/desk.bas";
  ASSERT_EQ(run(qvc() + " " + desk + " -o desk.prg"), 0);
  ASSERT_EQ(run(qvc() + " -S " + desk + " -o desk.qvs"), 0);
  ASSERT_EQ(run(std::string(QV_BINARY_DIR) + "/qvasm desk.qvs -o again.prg"), 0);
  // A file that cannot be opened reads as an empty string, so the emptiness check below is needed:
  // two absent files would otherwise compare equal.
  auto bytes = [&](const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(bytes("desk.prg").empty());
  EXPECT_EQ(bytes("desk.prg"), bytes("again.prg"));
}

TEST_F(Qvc, LineMarkersCanBeLeftOut) {
  std::string source = "10 x = 1\n20 PRINT x\n";
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // Two source lines give two markers. Leaving them out must also shorten the program, not just
  // its text form.
  EXPECT_EQ(count(compile(source).assembly, "setLine"), 2u);
  EXPECT_EQ(count(compile(source, {.lineNumbers = false}).assembly, "setLine"), 0u);
  EXPECT_LT(compile(source, {.lineNumbers = false}).program.size(), compile(source).program.size());
}

TEST_F(Qvc, AProgramBeyondTheBodyLimitIsOneErrorOnItsLastLine) {
  std::string source;
  // One statement per line, so the 4000th line is the last and the one the error has to name. The
  // program must come back empty, not cut off at the limit.
  for (int i = 0; i < 4000; ++i) source += "PRINT \"line " + std::to_string(i) + "\"; 2\n";
  CompileResult r = compile(source);
  ASSERT_EQ(r.diagnostics.all().size(), 1u);
  EXPECT_EQ(r.diagnostics.all()[0].at.line, 4000);
  EXPECT_TRUE(r.diagnostics.all()[0].message.starts_with("the program is too large"));
  EXPECT_TRUE(r.program.empty());
}

TEST_F(Qvc, CommonCountIsInTheHeader) {
  CompileResult r = compile("COMMON a, b$, c()\nx = 1\n");
  ASSERT_TRUE(r.ok());
  // Byte 5 of the header holds the number of COMMON variables; the array c() counts as one, like
  // the two scalars, which makes 3.
  EXPECT_EQ(r.program[5], 3);
}

// The name after -o is taken as it stands, with no extension added. The linked file is then
// started on its own, without qvrt, and its screen text is read from stdout.
TEST_F(Qvc, ExeIsLinkedUnderExactlyTheNameGiven) {
  write("hi.bas", "PRINT \"linked hello\"\n");
  EXPECT_EQ(run(qvc() + " --exe hi.bas -o hi"), 0);
  ASSERT_TRUE(fs::exists(dir_ / "hi"));
  EXPECT_FALSE(fs::exists(dir_ / "hi.EXE"));
  std::string out = (dir_ / "out").string();
  ASSERT_EQ(run("./hi --headless > " + out), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("linked hello"), std::string::npos) << s.str();
}

// The demo as its users drive it: sums, Del clearing the total, a bad entry.
TEST_F(Qvc, DeskCalculatorAddsAndDelClearsTheTotal) {
  std::string desk = std::string(QV_SOURCE_DIR) + "/examples/desk.bas";
  // The shell sees \$QV; without the backslash it would expand $QV as a variable and the file
  // would get another name.
  ASSERT_EQ(run(qvc() + " " + desk + " -o DESK.\\$QV"), 0);
  std::string out = (dir_ / "out").string();
  // Drive C is the test's directory, where DESK.$QV was just written. The keys make 12.5 * 2 =
  // 25.00, clear it to 0.00 with Del, enter the invalid "x", then add 7 to the cleared total,
  // giving 7.00.
  ASSERT_EQ(
      run(qvrt() +
          " --headless --drive C=. --keys '12.5{Enter}*2{Enter}{Del}x{Enter}7{Enter}' -- DESK > " +
          out),
      0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  std::string screen = s.str();
  // Returns where the text was found, so that the next search starts there and the totals have to
  // appear in this order. When nothing is found the old position is kept and the remaining
  // searches still run.
  auto after = [&](const std::string& text, size_t from) {
    size_t at = screen.find(text, from);
    EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in\n" << screen;
    return at == std::string::npos ? from : at;
  };
  size_t at = after("Total            25.00  >", 0);
  at = after("Total             0.00  > x  ?", at);
  after("Total             7.00  >", at);
}

}  // namespace
}  // namespace qv::basic
