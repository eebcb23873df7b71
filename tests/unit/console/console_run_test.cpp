// The console run through the real executables: programs named by host
// paths in every form of qvrt, the echo of edited input, and a terminal as
// standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/unit/temporary_drive.h"

extern char** environ;

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// `command` run by the shell in `dir` with `input` as standard input.
Outcome shell(const fs::path& dir, const std::string& command, const std::string& input = "") {
  const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
  std::ofstream(in, std::ios::binary) << input;
  const std::string cmd = "cd '" + dir.string() + "' && " + command + " <'" + in.string() + "' >'" +
                          out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(cmd.c_str());
  Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  fs::remove(in);
  fs::remove(out);
  fs::remove(err);
  return r;
}

const std::string kQvc = "'" QV_BINARY_DIR "/qvc'";
const std::string kQvrt = "'" QV_BINARY_DIR "/qvrt'";

class ConsoleRun : public ::testing::Test {
 protected:
  // Compiles `source` into dir/NAME.bas and dir/NAME.$QV.
  void compile(const fs::path& dir, const std::string& name, const std::string& source) {
    fs::create_directories(dir);
    std::ofstream(dir / (name + ".bas")) << source;
    const Outcome r = shell(dir, kQvc + " '" + name + ".bas'");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir / (name + ".$QV")));
  }

  test::TemporaryDrive temporary_{"qv-console"};
  const fs::path dir_ = temporary_.path();
};

TEST_F(ConsoleRun, ProgramsByHostPathWithDirectoriesAndLongNamesInEveryForm) {
  compile(dir_ / "games", "nicomachus", "PRINT \"Nicomachus\"\nPRINT 6 * 7\n");
  fs::create_directories(dir_ / "work" / "deeper");
  const fs::path work = dir_ / "work" / "deeper";
  const struct {
    fs::path dir;
    std::string program;
  } forms[] = {
      {work, "'../../games/nicomachus.$QV'"},
      {work, "'" + (dir_ / "games" / "nicomachus.$QV").string() + "'"},
      {dir_ / "games", "'nicomachus.$QV'"},  // the name qvc wrote, in the directory
      {dir_ / "games", "nicomachus"},        // and without its extension
  };
  for (const auto& f : forms) {
    const Outcome console = shell(f.dir, kQvrt + " --console " + f.program);
    EXPECT_EQ(console.status, 0) << f.program << console.err;
    EXPECT_EQ(console.out, "Nicomachus\n 42 \n") << f.program;
    EXPECT_EQ(console.err, "");
    const Outcome headless = shell(f.dir, kQvrt + " --headless --dump screen.txt -- " + f.program);
    EXPECT_EQ(headless.status, 0) << f.program << headless.err;
    const std::string screen = slurp(f.dir / "screen.txt");
    EXPECT_NE(screen.find("Nicomachus"), std::string::npos) << f.program << screen;
    EXPECT_NE(screen.find("42"), std::string::npos) << screen;
  }
  const Outcome missing = shell(work, kQvrt + " --console ../../games/nosuch.$QV");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("nosuch"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

TEST_F(ConsoleRun, EditingKeysShowAsATerminalShowsThem) {
  compile(dir_, "edit", "LINE INPUT \"> \"; a$\nPRINT \"[\" + a$ + \"]\"\n");
  // Backspace (DEL) takes back the d; cursor left and Del edit inside the
  // text, which the echo rewrites from there.
  const Outcome r = shell(dir_, kQvrt + " --console EDIT",
                          "abd\x7f"
                          "c\x1b[D\x1b[3~x\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "> abd\b \bc\b \bx\n[abx]\n");
}

TEST_F(ConsoleRun, ATerminalAsInputIsReadAsTypedWithoutItsEchoAndGetsItsModesBack) {
  compile(dir_, "hello", "INPUT \"Name\"; n$\nPRINT \"Hi \"; n$\n");
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  const std::string qvrt = QV_BINARY_DIR "/qvrt";
  char* argv[] = {const_cast<char*>(qvrt.c_str()), const_cast<char*>("--console"),
                  const_cast<char*>("HELLO"), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  // Reads the output until it holds `what` (or ends).
  std::string shown;
  auto readUntil = [&](const std::string& what) {
    char buffer[256];
    while (shown.find(what) == std::string::npos) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return;
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) return;
      shown.append(buffer, static_cast<size_t>(n));
    }
  };
  readUntil("Name? ");
  ASSERT_EQ(shown, "Name? ");
  ASSERT_EQ(write(master, "Bob\r", 4), 4);
  readUntil("Hi Bob\n");
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "Name? Bob\nHi Bob\n");

  // The terminal itself echoed nothing: the program's echo is the only one.
  pollfd p{master, POLLIN, 0};
  std::string echoed;
  char buffer[64];
  while (poll(&p, 1, 0) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    echoed.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(echoed, "");
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(master);
  close(slave);
}

// PRINT's comma goes to the next zone of 14 columns on the screen, and to the
// printer's own zones while PRINTER ON holds (and in LPRINT).
TEST_F(ConsoleRun, CommasFollowWherePrintGoes) {
  compile(dir_, "paper",
          "PRINTER ON\nPRINT \"a\", \"b\"\nPRINTER OFF\nPRINT \"c\", \"d\"\n"
          "LPRINT \"e\", \"f\"\nPRINT \"g\", \"h\"\n");
  const Outcome r = shell(dir_, kQvrt + " --headless --printer prn.txt -- paper");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "prn.txt"), "a       b\r\ne       f\r\n");
  EXPECT_NE(r.out.find("c             d "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("g             h "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
