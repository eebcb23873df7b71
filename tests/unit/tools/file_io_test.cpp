// The programs' file handling: reads that never block or grow without bound,
// outputs that replace only regular files and only once complete, and the
// guard that turns a failed allocation into a message and status 1.
#include "tools/lib/file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "tests/unit/as_nobody.h"
#include "tests/unit/temporary_drive.h"
#include "tools/lib/program_main.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails for a missing file as well.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// The names in `dir`, so a temporary left behind shows.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

class FileIo : public ::testing::Test {
 protected:
  // Must stay declared before dir_, which is initialized from its path.
  test::TemporaryDrive temporary_{"qv-file-io"};
  const fs::path dir_ = temporary_.path();
};

TEST_F(FileIo, ReadsRefuseWhatIsNoFileAndWhatIsTooLarge) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  fs::create_directory(dir_ / "dir");
  std::ofstream(dir_ / "ten") << "0123456789";
  const struct {
    std::string path;
    size_t limit;
    int errorNumber;  // 0: read
  } cases[] = {
      {(dir_ / "fifo").string(), 100, EINVAL},  // no writer: refused at once, not waited for
      {"/dev/zero", 100, EINVAL},
      {(dir_ / "dir").string(), 100, EINVAL},
      {(dir_ / "missing").string(), 100, ENOENT},
      {(dir_ / "ten").string(), 9, EFBIG},
      {(dir_ / "ten").string(), 10, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    int errorNumber = 0;
    // The limit is inclusive: the ten-byte file is read with a limit of 10 and refused with EFBIG
    // at 9. On success the error number keeps the 0 it was given.
    auto bytes = readWholeFile(c.path, c.limit, error, &errorNumber);
    EXPECT_EQ(errorNumber, c.errorNumber) << c.path << " " << c.limit;
    EXPECT_EQ(bytes.has_value(), c.errorNumber == 0) << c.path;
    if (bytes) {
      EXPECT_EQ(*bytes, bytesOf("0123456789"));
    } else {
      EXPECT_TRUE(error.starts_with(c.path + ": ")) << error;
    }
  }
}

TEST_F(FileIo, AnOutputReplacesARegularFileKeepingItsModeAndItsLinks) {
  const fs::path old = dir_ / "old";
  std::ofstream(old) << "previous";
  ::chmod(old.c_str(), 0751);
  // The link's target is relative, so it is resolved from the link's own directory. Writing
  // through the link must change "old" and leave the link a link.
  fs::create_symlink("old", dir_ / "link");
  std::string error;
  ASSERT_TRUE(writeOutputFile((dir_ / "link").string(), bytesOf("new"), error)) << error;
  EXPECT_EQ(slurp(old), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(fs::status(old).permissions(), static_cast<fs::perms>(0751));
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"link", "old"}));

  // An executable output gains execute bits where it has read bits.
  ReplacingFile exe;
  int errorNumber = 0;
  // The umask decides the mode of a new file, so it is fixed to give one expected result: read
  // bits for all and write for the owner, 0644, become 0755 once execute joins read.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(exe.open((dir_ / "exe").string(), true, error, errorNumber)) << error;
  ::umask(mask);
  ASSERT_EQ(std::fputs("x", exe.stream()), 1);
  ASSERT_TRUE(exe.commit(errorNumber));
  EXPECT_EQ(fs::status(dir_ / "exe").permissions(), static_cast<fs::perms>(0755));
}

TEST_F(FileIo, OnlyRegularFilesAreReplacedAndNeverTheInput) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  fs::create_directory(dir_ / "dir");
  std::ofstream(dir_ / "source") << "source";
  fs::create_symlink("source", dir_ / "alias");
  const struct {
    std::string path, input;
  } cases[] = {
      {(dir_ / "fifo").string(), ""},  // would block for ever, or be replaced by a file
      {"/dev/null", ""},
      {(dir_ / "dir").string(), ""},
      {(dir_ / "source").string(), (dir_ / "source").string()},
      {(dir_ / "alias").string(), (dir_ / "source").string()},
      {(dir_ / "source").string(), (dir_ / "." / "source").string()},
  };
  for (const auto& c : cases) {
    std::string error;
    // The last three cases name the input by the same path, through a symbolic link and through
    // "/./". Each must be refused, so comparing the two paths as text would not be enough.
    EXPECT_FALSE(writeOutputFile(c.path, bytesOf("out"), error, c.input)) << c.path;
    EXPECT_TRUE(error.starts_with(c.path + ": ")) << error;
  }
  // A refusal does not show that nothing was touched, so the types, the content and the directory
  // listing are checked as well.
  EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_EQ(slurp(dir_ / "source"), "source");
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"alias", "dir", "fifo", "source"}));
}

// A disk that fills up (a file-size limit here) and a directory that may not
// be written: the old file stays whole and no temporary is left.
TEST_F(FileIo, AFailedWriteLeavesTheOldFile) {
  const fs::path old = dir_ / "old";
  std::ofstream(old) << "previous";
  // The size limit and the ignored signal hold for a whole process, so they are set in a child. It
  // reports through its exit status and leaves by _exit, which skips the parent's exit handlers
  // and buffered output.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process. The 100000 bytes written below cannot fit in 4096.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = writeOutputFile(old.string(), std::vector<uint8_t>(100000, 'x'), error);
    ::_exit(!written && error.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(old), "previous");
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"old"});

  // Another user must be able to pass through this directory to reach "ro".
  fs::permissions(dir_, fs::perms::all);
  fs::create_directory(dir_ / "ro");
  std::ofstream(dir_ / "ro" / "old") << "previous";
  // The file itself is writable by all, so the refusal can come only from its directory, where no
  // new name may be made.
  fs::permissions(dir_ / "ro" / "old", fs::perms::all);
  fs::permissions(dir_ / "ro", static_cast<fs::perms>(0555));
  // Root is not held back by these permission bits, so the write has to be tried without its
  // rights.
  EXPECT_TRUE(test::asNobody([&] {
    std::string error;
    return !writeOutputFile((dir_ / "ro" / "old").string(), bytesOf("new"), error) &&
           error.find("Permission denied") != std::string::npos;
  }));
  EXPECT_EQ(slurp(dir_ / "ro" / "old"), "previous");
  EXPECT_EQ(entries(dir_ / "ro"), std::vector<std::string>{"old"});
}

TEST(ProgramMain, AFailedAllocationIsReportedWithStatusOne) {
  ::testing::internal::CaptureStderr();
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  const int status = guardedMain("qvtool", []() -> int { throw std::bad_alloc(); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qvtool: insufficient memory\n");
  EXPECT_EQ(status, 1);
  // Without an exception the status of the program passes through unchanged.
  EXPECT_EQ(guardedMain("qvtool", [] { return 7; }), 7);
}

}  // namespace
}  // namespace qv
