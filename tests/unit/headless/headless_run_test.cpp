// The headless host through the real executable, as scripts use it.
// Label: threads
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/as_nobody.h"
#include "tests/unit/temporary_drive.h"
#include "tools/lib/assembler.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs qvrt (or the kernel named) with `args` in the directory `dir`.
RunResult qvrt(const fs::path& dir, const std::string& args, const std::string& kernel = "qvrt") {
  fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::string cmd = "cd '" + dir.string() + "' && '" QV_BINARY_DIR "/" + kernel + "' " + args +
                    " >'" + out.string() + "' 2>'" + err.string() + "'";
  int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class HeadlessRun : public ::testing::Test {
 protected:
  test::TemporaryDrive temporary_{"qv-headless"};
  const fs::path dir_ = temporary_.path();
};

TEST_F(HeadlessRun, PromptLinesShowTheTypedCommands) {
  for (const char* machine : {"", "--mono", "--no-ems"}) {
    RunResult r = qvrt(dir_, std::string("--headless ") + machine + " --keys 'dir{Enter}abc'");
    EXPECT_EQ(r.status, 0) << machine << r.err;
    // Without --dump the screen follows what the kernel printed.
    std::vector<std::string> all = lines(r.out);
    ASSERT_GE(all.size(), 25u) << r.out;
    std::vector<std::string> screen(all.end() - 25, all.end());
    EXPECT_EQ(screen[0], "C:\\>dir") << machine;
    EXPECT_EQ(screen[1], "C:\\>abc") << machine;
    for (size_t i = 2; i < screen.size(); ++i) EXPECT_EQ(screen[i], "") << machine << i;
  }
}

TEST_F(HeadlessRun, DumpFilesAndScreenFile) {
  std::string cells(4000, '\0');
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  std::string title = "HELLO \xCD";
  for (size_t i = 0; i < title.size(); ++i) cells[2 * i] = title[i];
  std::ofstream(dir_ / "SCREEN.BIN", std::ios::binary) << cells;
  RunResult r = qvrt(
      dir_, "--headless --screen SCREEN.BIN --keys x --dump screen.txt --dump-cells cells.bin");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> screen = lines(slurp(dir_ / "screen.txt"));
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[0], "HELLO ═");
  EXPECT_EQ(screen[1], "C:\\>x") << "the prompt starts below the screen file's text";
  std::string dumped = slurp(dir_ / "cells.bin");
  ASSERT_EQ(dumped.size(), 4000u);
  EXPECT_EQ(dumped.substr(0, 2), "H\x07");
}

// The final screen as a picture: a PNG of 720 x 400 pixels, the same file
// that qvpng draws of the cells dumped at the same moment, on either adapter.
TEST_F(HeadlessRun, PngIsTheFinalScreenAsQvpngDrawsIt) {
  for (std::string machine : {"", "--mono "}) {
    RunResult r = qvrt(dir_, "--headless " + machine +
                                 "--keys 'dir{Enter}' --png shot.png --dump-cells cells.bin");
    ASSERT_EQ(r.status, 0) << machine << r.err;
    std::string png = slurp(dir_ / "shot.png");
    ASSERT_GT(png.size(), 24u) << machine;
    EXPECT_EQ(png.substr(0, 16), std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\xD0\0\0\x01\x90", 8)) << "720 x 400";
    std::string cmd = "'" QV_BINARY_DIR "/qvpng' " + machine + "'" + (dir_ / "cells.bin").string() +
                      "' '" + (dir_ / "again.png").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(slurp(dir_ / "again.png"), png) << machine;
  }
}

TEST_F(HeadlessRun, QvpngRefusesWhatIsNoScreenWithOneLine) {
  std::ofstream(dir_ / "short.bin", std::ios::binary) << std::string(3999, ' ');
  std::ofstream(dir_ / "cells.bin", std::ios::binary) << std::string(4000, ' ');
  for (const char* args : {"", "cells.bin", "short.bin out.png", "missing.bin out.png",
                           "--font missing.psf cells.bin out.png", "cells.bin adir/out.png",
                           "--frobnicate cells.bin out.png"}) {
    RunResult r = qvrt(dir_, args, "qvpng");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err, "") << args;
    EXPECT_FALSE(fs::exists(dir_ / "out.png")) << args;
  }
}

TEST_F(HeadlessRun, TonesFileListsWhatTheSpeakerSounded) {
  // A program of two tones: SOUND pops the duration, then the frequency.
  const unsigned char program[] = {'q',  'V',  'r',  't',  6,    0,
                                   0x1F, 0xB8, 0x01, 0x1E, 18,   0xBB,  // SOUND 440, 18
                                   0x1F, 0xE8, 0x03, 0x19, 0xBB,        // SOUND 1000, 5
                                   0x00};
  std::ofstream(dir_ / "SND.$QV", std::ios::binary)
      .write(reinterpret_cast<const char*>(program), sizeof program);
  RunResult r = qvrt(dir_, "--headless --tones tones.txt -- SND");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> tones = lines(slurp(dir_ / "tones.txt"));
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0], "440 2 19");  // 18 ticks from the tick boundary after the start
  EXPECT_EQ(tones[1], "1000 21 25");
}

TEST_F(HeadlessRun, ExtendedKeysUpToFFReachPrograms) {
  // Two keys read and shown as the hexadecimal code after their 0.
  std::string key =
      "    waitKey\n    push 2\n    push 1\n    substring\n    characterCode\n"
      "    hexText\n    PRINT_ITEM\n    push \" \"\n    PRINT_ITEM\n";
  AsmOutput out = assemble(key + key + key + "    PRINT_END_OF_LINE\n    END\n", "KEYS");
  ASSERT_TRUE(out.ok()) << out.errors[0].text();
  std::ofstream(dir_ / "KEYS.$QV", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.program.data()),
             static_cast<std::streamsize>(out.program.size()));
  RunResult r = qvrt(dir_, "--headless --keys '{Scan:84}{Scan:8C}{Scan:3B}' -- KEYS");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("84 8c 3b"), std::string::npos) << r.out;
}

TEST_F(HeadlessRun, UnusableFilesEndTheRunWithOneLine) {
  // Each file option given a directory (--drive: a FIFO and a file), a FIFO
  // that no one writes or reads, and a file it may not use. (A drive whose
  // directory may not be read is a drive failure when the program uses it.)
  fs::path open = dir_ / "open";
  fs::create_directories(open / "adir");
  // The run without privileges must reach the directory.
  fs::permissions(dir_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  ASSERT_EQ(::mkfifo((open / "fifo").c_str(), 0666), 0);
  std::ofstream(open / "secret") << "x";
  fs::permissions(open, fs::perms::all);
  fs::permissions(open / "secret", fs::perms::none);
  const struct {
    const char* option;
    std::vector<std::string> values;
    const char* forbidden;
  } cases[] = {
      // A device that never ends is cut short: the keys and the screen are bounded.
      {"--keys-file ", {"adir", "fifo", "/dev/zero"}, "secret"},
      {"--screen ", {"adir", "fifo", "/dev/zero"}, "secret"},
      {"--dump ", {"adir", "fifo"}, "secret"},
      {"--dump-cells ", {"adir", "fifo"}, "secret"},
      {"--printer ", {"adir", "fifo"}, "secret"},
      {"--tones ", {"adir", "fifo"}, "secret"},
      {"--png ", {"adir", "fifo"}, "secret"},
      {"--drive D=", {"fifo", "secret"}, nullptr},
  };
  auto refused = [&](const std::string& args) {
    RunResult r = qvrt(open, "--headless " + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(lines(r.err).size(), 1u) << args << ": " << r.err;
    return r.status == 2 && r.out.empty() && lines(r.err).size() == 1;
  };
  for (const auto& c : cases)
    for (const std::string& v : c.values) refused(c.option + v);
  EXPECT_TRUE(test::asNobody([&] {
    bool ok = true;
    for (const auto& c : cases)
      if (c.forbidden) ok = refused(std::string(c.option) + c.forbidden) && ok;
    return ok;
  }));
}

// Tones, a timer event that pops the kernel up over the foreground and sounds
// in its handler, key waits with a tone after each key, pop-downs and hot keys.
constexpr const char* kTonesProgram = R"(
.var K 0
    push 1000, 10
    SOUND
    push 5
    ON_TIMER onTimer
loop:
    pushVariable K
    waitKey
    assignStatement
    push K
    PRINT_ITEM
    push 440, 2
    SOUND
    push K, "p"
    isEqual
    JUMP_IF_FALSE loop
    POPDOWN
    GOTO loop
onTimer:
    push "timer "
    PRINT_ITEM
    push 2000, 1
    SOUND
    RETURN
)";

// 200 runs of that program in each edition, eight at a time: every run prints
// the same, shows the same display and logs the same tones.
TEST_F(HeadlessRun, RepeatedRunsAreByteIdentical) {
  constexpr int kRuns = 200;
  AsmOutput program = assemble(kTonesProgram, "TONES");
  ASSERT_TRUE(program.ok()) << program.errors[0].text();
  std::ofstream(dir_ / "TONES.$QV", std::ios::binary)
      .write(reinterpret_cast<const char*>(program.program.data()),
             static_cast<std::streamsize>(program.program.size()));
  for (const std::string kernel : {"qvrt", "qvrts"}) {
    const std::string run = "'" QV_BINARY_DIR "/" + kernel +
                            "' --headless --keys 'ab{Wait:3}p{Wait:8}{HotKey}c{Wait:2}p{Wait:12}"
                            "{HotKey}d{Wait:20}' --tones t$i --dump d$i --dump-cells c$i -- TONES";
    const std::string loop = "cd '" + dir_.string() + "' && for i in $(seq " +
                             std::to_string(kRuns) + "); do (" + run +
                             " >o$i 2>&1; echo $? >s$i) & if [ $((i % 8)) = 0 ]; then wait; fi; "
                             "done; wait";
    ASSERT_EQ(std::system(loop.c_str()), 0);
    auto outcome = [&](int i) {
      std::string all;
      for (const char* part : {"s", "o", "t", "d", "c"}) {
        const fs::path file = dir_ / (part + std::to_string(i));
        all += std::string(part) + ":" + slurp(file) + "\n";
        fs::remove(file);
      }
      return all;
    };
    const std::string first = outcome(1);
    EXPECT_NE(first.find("s:0\n"), std::string::npos) << kernel << "\n" << first;
    EXPECT_NE(first.find("t:1000 2 11\n"), std::string::npos) << kernel << "\n" << first;
    // The timer handler's tone.
    EXPECT_NE(first.find("\n2001 "), std::string::npos) << kernel << "\n" << first;
    int differing = 0;
    for (int i = 2; i <= kRuns; ++i) {
      const std::string other = outcome(i);
      if (other != first && differing++ == 0)
        ADD_FAILURE() << kernel << ": run " << i << " differs from run 1:\n"
                      << other << "\nrun 1:\n"
                      << first;
    }
    EXPECT_EQ(differing, 0) << kernel;
  }
}

// The demo, examples/desk.bas built beside the kernels: Del before an entry
// clears the total, inside one it deletes a character.
TEST_F(HeadlessRun, DeskCalculatorDelClearsTheTotal) {
  RunResult r = qvrt(dir_, "--headless --drive C=" QV_BINARY_DIR
                           " --keys '1234.5{Enter}{Del}12{Left}{Del}{Enter}*3{Enter}' -- DESK");
  EXPECT_EQ(r.status, 0) << r.err;
  size_t at = 0;
  for (const char* line : {"Total             0.00  > 1234.5", "Total         1,234.50  >",
                           "Total             0.00  > 1 ", "Total             1.00  > *3",
                           "Total             3.00  >"}) {
    const size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" not found in\n" << r.out;
    at = found;
  }
}

// The small kernel lacks the calculator's number and time formats: the
// calculator says so and stops instead of retrying the failing format forever.
TEST_F(HeadlessRun, DeskCalculatorStopsOnTheSmallKernel) {
  RunResult r =
      qvrt(dir_, "--headless --drive C=" QV_BINARY_DIR " --keys '12{Enter}' -- DESK", "qvrts");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The desk calculator needs the full kernel, qvrt."), std::string::npos)
      << r.out;
}

// A run that ends idle fails (status 1, the display written as always) when
// the last program the kernel ran could not be loaded or stopped with an
// untrapped error, and when the printer or the tone file refused what was
// sent to it (the reason on standard error).
TEST_F(HeadlessRun, FailuresEndTheRunWithStatusOne) {
  const struct {
    const char* name;
    const char* source;
  } programs[] = {
      {"GOOD", "    push \"fine\"\n    PRINT_ITEM\n    PRINT_END_OF_LINE\n    END\n"},
      {"DIV", "    push 1, 0\n    divide\n    PRINT_ITEM\n    END\n"},
      {"PAPER",
       "    PRINTER_ON\n    push \"paper\"\n    PRINT_ITEM\n    PRINT_END_OF_LINE\n"
       "    END\n"},
      {"SND", "    push 440, 4\n    SOUND\n    END\n"},
  };
  for (const auto& p : programs) {
    AsmOutput out = assemble(p.source, p.name);
    ASSERT_TRUE(out.ok()) << p.name << ": " << out.errors[0].text();
    std::ofstream(dir_ / (std::string(p.name) + ".$QV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(out.program.data()),
               static_cast<std::streamsize>(out.program.size()));
  }
  const struct {
    const char* args;
    int status;
    const char* shown;  // on the display
    const char* said;   // on standard error
  } cases[] = {
      {"-- GOOD", 0, "fine", ""},
      {"-- MISSING", 1, "File not found", ""},
      {"-- DIV", 1, "Division by zero", ""},
      // The last program counts: one that ends well after one that failed.
      {"--keys 'r GOOD{Enter}' -- MISSING", 0, "fine", ""},
      // A prompt command that runs nothing is not a program.
      {"--keys 'x{Enter}' -- GOOD", 0, "Invalid operation", ""},
      {"--printer prn.txt -- PAPER", 0, "-", ""},
      {"--printer /dev/full -- PAPER", 1, "-",
       "qvrt: cannot write '/dev/full': No space left on device\n"},
      {"--tones /dev/full -- SND", 1, "-",
       "qvrt: cannot write '/dev/full': No space left on device\n"},
  };
  for (const auto& c : cases) {
    RunResult r = qvrt(dir_, std::string("--headless ") + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err, c.said) << c.args;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_GE(lines(r.out).size(), 25u) << c.args;
  }
  EXPECT_EQ(slurp(dir_ / "prn.txt"), "paper\r\n");
}

TEST_F(HeadlessRun, BadUsageExitsWithStatusTwo) {
  for (const char* args :
       {"--headless --frobnicate", "--headless --keys", "--headless --keys '{Nope}'",
        "--headless --keys-file missing.txt", "--headless --drive 1"}) {
    RunResult r = qvrt(dir_, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err, "") << args;
    EXPECT_EQ(r.out, "") << args;
  }
  RunResult help = qvrt(dir_, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace qv
