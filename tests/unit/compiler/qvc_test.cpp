// qvc as its users run it: exit statuses, nothing written on an error, the
// rendered diagnostics, the line markers and the linked executable; and the
// command lines of all the programs, with the files they must not destroy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "tests/unit/temporary_drive.h"

namespace qv::basic {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory and works in three steps: write puts the sources
// there, run passes a command line to the shell and returns the exit status, and read or
// fs::exists looks at what was left behind. Tests that need only the compiler's result call
// compile in-process and touch no files.
class Qvc : public ::testing::Test {
 protected:
  // Returns the full path, so that the result can go straight to a filesystem call, as with
  // big.bas below.
  std::string write(const std::string& name, const std::string& text) {
    // The unnamed stream is closed at the end of the statement, so the text is on disk before a
    // command reads it.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // Runs a shell command in the test's directory; its status, stderr in `err`.
  int run(const std::string& command, std::string* err = nullptr) {
    // The braces make the redirection cover a whole compound command, such as a trap, a ulimit and
    // then a program. Limits set this way end with the shell, as std::system starts a new one for
    // the next command.
    std::string full =
        "cd " + dir_.string() + " && { " + command + " ; } 2>" + (dir_ / "err").string();
    int status = std::system(full.c_str());
    if (err) {
      std::ifstream in(dir_ / "err");
      std::stringstream s;
      s << in.rdbuf();
      *err = s.str();
    }
    // std::system returns a wait status, not the exit code. The -1 for a shell that did not exit
    // normally equals no status expected here, so such a run fails its check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string qvc() const { return std::string(QV_BINARY_DIR) + "/qvc"; }
  std::string qvrt() const { return std::string(QV_BINARY_DIR) + "/qvrt"; }
  static std::string binary(const std::string& program) {
    return std::string(QV_BINARY_DIR) + "/" + program;
  }
  // A missing file reads as an empty string, just like an empty one, so make sure the file was
  // written before relying on a comparison.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Must stay above dir_: members are initialised in the order of declaration, and dir_ takes its
  // path from this one.
  test::TemporaryDrive temporary_{"qvc_test"};
  const fs::path dir_ = temporary_.path();
};

TEST_F(Qvc, ExitStatusesAndOutputNames) {
  write("hello.bas", "PRINT \"hi\"\n");
  EXPECT_EQ(run(qvc() + " hello.bas"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "hello.$QV"));
  EXPECT_EQ(run(qvc() + " hello.bas -o other.prg"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "other.prg"));
  EXPECT_EQ(run(qvc() + " --help"), 0);
  // Status 2 is for a command line that is wrong in itself, with no source or an unknown option; a
  // well-formed one whose source cannot be opened gives 1.
  EXPECT_EQ(run(qvc()), 2);
  EXPECT_EQ(run(qvc() + " --bogus hello.bas"), 2);
  EXPECT_EQ(run(qvc() + " missing.bas"), 1);
}

TEST_F(Qvc, AnErrorWritesNothingAndShowsEveryDiagnosticWithItsLine) {
  write("bad.bas", "PRINT 1\nFOR i = 1 TO 2\n  GOTO Nowhere\n");
  std::string err;
  EXPECT_EQ(run(qvc() + " bad.bas", &err), 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad.$QV"));
  // The whole text is compared, so order and layout count too. Columns start at 1 and include the
  // indentation: in "  GOTO Nowhere" the label starts at column 8, and the caret has 9 spaces
  // before it, 2 for the indent of the quoted line and 7 for the columns passed.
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
  auto bytes = [&](const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Two unreadable files would also compare equal, so one of them must be shown to have contents.
  EXPECT_FALSE(bytes("desk.prg").empty());
  EXPECT_EQ(bytes("desk.prg"), bytes("again.prg"));
}

TEST_F(Qvc, LineMarkersCanBeLeftOut) {
  // The 10 and 20 are BASIC line numbers in the source, which stay in both compilations; the
  // option decides only about the setLine instructions, one for each of the two lines.
  std::string source = "10 x = 1\n20 PRINT x\n";
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(compile(source).assembly, "setLine"), 2u);
  EXPECT_EQ(count(compile(source, {.lineNumbers = false}).assembly, "setLine"), 0u);
  EXPECT_LT(compile(source, {.lineNumbers = false}).program.size(), compile(source).program.size());
}

TEST_F(Qvc, AProgramBeyondTheBodyLimitIsOneErrorOnItsLastLine) {
  std::string source;
  // The number makes the literals all different, so sharing equal strings could not shrink the
  // program. Their characters alone come to 60 + 630 + 7200 + 27000 = 34890, before any
  // instruction.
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
  // Byte 5 is the last of the six header bytes. An array counts as one name, so a, b$ and c() give
  // 3.
  EXPECT_EQ(r.program[5], 3);
  // Anywhere a statement starts, after blank lines and a line number too; the
  // names are numbered before any other.
  r = compile("x = 1\n\n\n20 common d: y = 2: COMMON e()\nPRINT \"common f\": x = x + y\n");
  ASSERT_TRUE(r.ok());
  // Only d and e() count: the lower-case statement is recognised, and the word inside the string
  // literal is not.
  EXPECT_EQ(r.program[5], 2);
  // x comes first in the source but is variable 2, because d and e() have already taken 0 and 1.
  EXPECT_NE(r.assembly.find("pushVariable #2\npush 1\n"), std::string::npos) << r.assembly;
}

TEST_F(Qvc, ExeIsLinkedUnderExactlyTheNameGiven) {
  write("hi.bas", "PRINT \"linked hello\"\n");
  EXPECT_EQ(run(qvc() + " --exe hi.bas -o hi"), 0);
  ASSERT_TRUE(fs::exists(dir_ / "hi"));
  EXPECT_FALSE(fs::exists(dir_ / "hi.EXE"));
  std::string out = (dir_ / "out").string();
  // The linked file takes the runtime's own options. Its screen goes to standard output, which run
  // does not capture, hence the redirection to a file.
  ASSERT_EQ(run("./hi --headless > " + out), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("linked hello"), std::string::npos) << s.str();
}

// The demo as its users drive it: sums, Del clearing the total, a bad entry.
TEST_F(Qvc, DeskCalculatorAddsAndDelClearsTheTotal) {
  std::string desk = std::string(QV_SOURCE_DIR) + "/examples/desk.bas";
  // The backslash reaches the shell, which would otherwise expand $QV as a variable and write to a
  // different name.
  ASSERT_EQ(run(qvc() + " " + desk + " -o DESK.\\$QV"), 0);
  std::string out = (dir_ / "out").string();
  // The keys make 12.5 * 2 = 25.00, Del brings the total to 0.00, x is marked with a question
  // mark, and 7 then gives 7.00, which shows that the bad entry left the total alone.
  ASSERT_EQ(
      run(qvrt() +
          " --headless --drive C=. --keys '12.5{Enter}*2{Enter}{Del}x{Enter}7{Enter}' -- DESK > " +
          out),
      0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  std::string screen = s.str();
  // Returns where the text was found, so the next search starts there and the totals must appear
  // in this order. On a miss it returns the old position, and the later checks still run.
  auto after = [&](const std::string& text, size_t from) {
    size_t at = screen.find(text, from);
    EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in\n" << screen;
    return at == std::string::npos ? from : at;
  };
  size_t at = after("Total            25.00  >", 0);
  at = after("Total             0.00  > x  ?", at);
  after("Total             7.00  >", at);
}

// Every program's command line: outputs that would destroy an input, a
// device or a FIFO, inputs that never end or are far too large, repeated and
// unknown options, a disk that fills up, and --version. Each row gives the
// status and a part of what the program says; the files stay as they were.
TEST_F(Qvc, CommandLinesRefuseWhatWouldDestroyOrNeverEnd) {
  write("hello.bas", "PRINT \"hello\"\n");
  ASSERT_EQ(run(qvc() + " hello.bas"), 0);
  ASSERT_EQ(run(qvc() + " -S hello.bas"), 0);
  ASSERT_EQ(run(qvc() + " --exe hello.bas -o hi"), 0);
  std::string lines;
  // The literals alone hold 60 + 630 + 1600 = 2290 characters, so the compiled program cannot fit
  // under the one-block file limit set below.
  for (int i = 0; i < 300; ++i) lines += "PRINT \"line " + std::to_string(i) + "\"\n";
  write("long.bas", lines);
  ASSERT_EQ(run(qvc() + " long.bas"), 0);
  // A second name for the same file: comparing the two paths as text would not show that the
  // output is the input.
  fs::create_symlink("hello.bas", dir_ / "alias.bas");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  write("short.$QV", std::string("qVrt\x06", 5));  // one byte short of a header
  // Growing an empty file to 50 MiB gives the size without writing the contents.
  fs::resize_file(write("big.bas", ""), 50 << 20);
  const std::string kept[] = {"hello.bas", "hello.$QV", "hello.qvs", "hi", "long.$QV"};
  std::map<std::string, std::string> before;
  for (const std::string& name : kept) before[name] = read(name);

  // Whatever would wait for ever on a FIFO is stopped and fails the row.
  const std::string qvc = "timeout 60 " + binary("qvc"), qvasm = "timeout 60 " + binary("qvasm"),
                    qvdis = "timeout 60 " + binary("qvdis"), qvlink = binary("qvlink");
  const std::string overwrite = "the output would overwrite the input";
  // Ignoring XFSZ in two of the rows turns the file size limit into a failed write that the
  // program can report, where the signal would have killed it.
  const struct {
    std::string command;
    int status;
    // Looked for in stderr alone, so the row that checks a help text sends it there with >&2.
    std::string says;
  } cases[] = {
      {qvc + " hello.bas -o hello.bas", 1, overwrite},
      {qvc + " -S hello.bas -o hello.bas", 1, overwrite},
      {qvc + " hello.bas -o alias.bas", 1, overwrite},
      {qvc + " --exe hello.bas -o hello.bas", 1, overwrite},
      {qvasm + " hello.qvs -o hello.qvs", 1, overwrite},
      {qvdis + " hello.\\$QV -o hello.\\$QV", 1, overwrite},
      {qvc + " hello.bas -o fifo", 1, "fifo: not a regular file"},
      {qvc + " --exe hello.bas -o fifo", 1, "Output file must be a regular file [fifo]"},
      {qvlink + " qvrt,hello,fifo.", 1, "Output file must be a regular file [fifo]"},
      {qvc + " fifo", 1, "fifo: not a regular file"},
      {qvasm + " fifo", 1, "fifo: not a regular file"},
      {qvdis + " fifo", 1, "fifo: not a regular file"},
      {qvc + " /dev/zero", 1, "/dev/zero: not a regular file"},
      {qvasm + " /dev/zero", 1, "/dev/zero: not a regular file"},
      {qvdis + " /dev/zero", 1, "/dev/zero: not a regular file"},
      {qvc + " big.bas", 1, "big.bas: larger than"},
      {qvlink + " qvrt,short,out", 1, "Invalid compiled program file [short.$QV]"},
      {"trap '' XFSZ; ulimit -f 1024; " + qvc + " --exe hello.bas -o hi", 1,
       "Disk full or bad sectors"},
      {"trap '' XFSZ; ulimit -f 1; " + qvc + " long.bas", 1, "long.$QV: File too large"},
      {qvdis + " hello.\\$QV >/dev/full", 1, "No space left on device"},
      {qvasm + " hello.qvs -o a -o b", 2, "-o given more than once"},
      {qvc + " hello.bas -o a -o b", 2, "--output"},
      {qvlink + " --bogus", 2, "unknown option --bogus"},
      {qvlink + " qvrt,hello,out /x", 2, "Invalid command line option: /X"},
      {binary("qvcall") + " --bogus", 2, "unknown option --bogus"},
      {"XDG_RUNTIME_DIR=" + dir_.string() + " " + binary("qvcall") + " hello", 3,
       "no resident Quorvale kernel"},
      {binary("qvrt") + " --bogus", 2, "unknown option --bogus"},
      {binary("qvrts") + " --help >&2", 0, "the small kernel: it lacks ABS"},
  };
  // The rows share one directory and run in order, so a file damaged by one row would still show
  // in the checks after the loop.
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run(c.command, &err), c.status) << c.command << "\n" << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.command << " said:\n" << err;
  }
  for (const char* program :
       {"qvc", "qvasm", "qvdis", "qvlink", "qvcall", "qvrt", "qvrts", "qvpng"}) {
    std::string err;
    EXPECT_EQ(run(binary(program) + " --version >&2", &err), 0) << program;
    EXPECT_EQ(err, std::string(program) + " (Quorvale) " + QV_VERSION + "\n");
  }
  // This covers hi and long.$QV as well, whose rewriting ran into the size limit: a failed write
  // must leave the earlier output whole.
  for (const std::string& name : kept) EXPECT_EQ(read(name), before[name]) << name;
  // Contents cannot show this: an output renamed into place would have turned the FIFO into a
  // regular file.
  struct stat st;
  EXPECT_TRUE(::stat((dir_ / "fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  // Two rows name out as the linker's output, and both are expected to fail.
  EXPECT_FALSE(fs::exists(dir_ / "out.EXE"));
}

}  // namespace
}  // namespace qv::basic
