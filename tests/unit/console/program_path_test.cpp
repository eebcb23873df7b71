// Programs named by host paths: which words are host paths, the DOS name and
// drive each gets, and a drive that reaches that one file and nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/program_path.h"
#include "host/run_drives.h"
#include "tests/unit/temporary_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The last dot splits off the extension, cut to 3 characters; dots and spaces before it are
// dropped and the rest is cut to 8. So hello.world.bas.$QV becomes HELLOWORLDBAS and then
// HELLOWOR.$QV. A device name such as con, or nothing before the dot, gives PROGRAM instead.
TEST(ShortDosName, KeepsDosNamesAndShortensOthers) {
  const struct {
    const char *host, *dos;
  } cases[] = {
      {"calc.$QV", "CALC.$QV"},
      {"nicomachus.$QV", "NICOMACH.$QV"},
      {"hello.world.bas.$QV", "HELLOWOR.$QV"},
      {"my game", "MYGAME"},
      {"con.$QV", "PROGRAM.$QV"},
      {".hidden", "PROGRAM.HID"},
      {"long-extension.basic", "LONG-EXT.BAS"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortDosName(c.host), c.dos) << c.host;
}

// The tests run from work, with games beside it, so a program can be named by a relative path that
// leaves the current directory.
class ProgramPath : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "games");
    fs::create_directories(dir_ / "work");
    // The text is 13 bytes long, with "bytes" starting at offset 8; the drive test below relies on
    // both numbers.
    std::ofstream(dir_ / "games" / "nicomachus.$QV") << "program bytes";
    std::ofstream(dir_ / "work" / "longer name.$QV") << "x";
    std::ofstream(dir_ / "work" / "calc.$QV") << "x";
    // The current directory belongs to the whole process. TearDown puts it back before the members
    // are destroyed, so the temporary directory is no longer in use when it goes.
    before_ = fs::current_path();
    fs::current_path(dir_ / "work");
  }
  void TearDown() override { fs::current_path(before_); }

  CommandLine line(std::vector<std::string> program, std::vector<std::string> drives = {}) {
    CommandLine cl;
    cl.program = std::move(program);
    cl.drives = std::move(drives);
    return cl;
  }

  test::TemporaryDrive temporary_{"qv-program-path"};
  const fs::path dir_ = temporary_.path();
  fs::path before_;
};

TEST_F(ProgramPath, HostPathsGetTheirOwnDriveAndDosWordsStay) {
  // A word that already works as a DOS name is left alone, even if the file exists. Other host
  // files get the last free drive letter: Z, or Y where the command line maps Z itself.
  const struct {
    std::vector<std::string> program, drives;
    std::string word;  // program[0] afterwards
    char drive;        // 0: no drive of its own
  } cases[] = {
      {{"../games/nicomachus.$QV", "1", "2"}, {}, "Z:\\NICOMACH.$QV", 'Z'},
      {{"../games/nicomachus"}, {}, "Z:\\NICOMACH.$QV", 'Z'},  // the extension may go
      {{"longer name.$QV"}, {"Z=/tmp", "C=."}, "Y:\\LONGERNA.$QV", 'Y'},
      {{"calc.$QV"}, {}, "calc.$QV", 0},  // a DOS name, as always
      {{"CALC"}, {}, "CALC", 0},
      {{"C:\\GAMES\\CALC"}, {}, "C:\\GAMES\\CALC", 0},
      {{"nosuch"}, {}, "nosuch", 0},  // left to the kernel
  };
  for (const auto& c : cases) {
    CommandLine cl = line(c.program, c.drives);
    std::string error;
    ASSERT_TRUE(resolveProgramPath(cl, error)) << c.program[0] << ": " << error;
    EXPECT_EQ(cl.program[0], c.word) << c.program[0];
    EXPECT_EQ(cl.program.size(), c.program.size());
    EXPECT_EQ(cl.hostProgram.drive, c.drive) << c.program[0];
  }
}

TEST_F(ProgramPath, APathThatNamesNoFileIsRefused) {
  // A missing file, a directory and a device. Unlike the bare nosuch above, these words can only
  // be host paths, so the kernel gets no chance to look for them.
  for (const char* word : {"../games/nosuch.$QV", "../games", "/dev/null"}) {
    CommandLine cl = line({word});
    std::string error;
    EXPECT_FALSE(resolveProgramPath(cl, error)) << word;
    EXPECT_NE(error.find(word), std::string::npos) << error;
  }
}

TEST_F(ProgramPath, TheProgramsDriveReachesOnlyThatFileForReading) {
  CommandLine cl = line({"../games/nicomachus.$QV"});
  std::string error;
  ASSERT_TRUE(resolveProgramPath(cl, error)) << error;
  // The order matters: resolveProgramPath records the program's drive in cl, and map builds the
  // drives from that.
  RunDrives drives;
  ASSERT_TRUE(drives.map(cl, error)) << error;
  // Drives are numbered from A = 0, so Z is 25 and the 2 used further down is C.
  const uint8_t z = 'Z' - 'A';
  const DosPath program{z, {"NICOMACH.$QV"}};

  std::vector<DosDirEntry> entries;
  // A path with no components is the root of the drive.
  ASSERT_TRUE(drives.list(DosPath{z, {}}, entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "NICOMACH.$QV");
  EXPECT_EQ(entries[0].size, 13u);

  DosFileId file = 0;
  ASSERT_TRUE(drives.open(program, DosAccess::Read, file).ok());
  uint8_t bytes[32] = {};
  uint16_t done = 0;
  // 32 bytes are asked for at offset 8 of 13, so the read succeeds with the 5 that are left, and
  // done tells how many.
  ASSERT_TRUE(drives.read(file, 8, bytes, sizeof bytes, done).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), done), "bytes");
  EXPECT_EQ(drives.write(file, 0, bytes, 1, done).error, dos::kAccessDenied);
  EXPECT_TRUE(drives.close(file).ok());

  // Nothing else: no other name, no writing, no directories.
  DosFileId other = 0;
  EXPECT_EQ(drives.open(program, DosAccess::ReadWrite, other).error, dos::kAccessDenied);
  // A wrong name in the root is a missing file, while a directory in front of the name is a
  // missing path; programs can tell the two errors apart.
  EXPECT_EQ(drives.open(DosPath{z, {"CALC.$QV"}}, DosAccess::Read, other).error,
            dos::kFileNotFound);
  EXPECT_EQ(drives.open(DosPath{z, {"GAMES", "CALC.$QV"}}, DosAccess::Read, other).error,
            dos::kPathNotFound);
  EXPECT_EQ(drives.create(DosPath{z, {"NEW.TXT"}}, 0, false, other).error, dos::kAccessDenied);
  EXPECT_EQ(drives.remove(program).error, dos::kAccessDenied);
  // The target is on C:, so success would have moved the host file out of its directory.
  EXPECT_EQ(drives.rename(program, DosPath{2, {"STOLEN.$QV"}}).error, dos::kAccessDenied);
  EXPECT_EQ(drives.makeDirectory(DosPath{z, {"D"}}).error, dos::kAccessDenied);
  EXPECT_TRUE(fs::exists(dir_ / "games" / "nicomachus.$QV"));

  // C: is the current directory as before.
  ASSERT_TRUE(drives.open(DosPath{2, {"CALC.$QV"}}, DosAccess::Read, other).ok());
  EXPECT_TRUE(drives.close(other).ok());
}

}  // namespace
}  // namespace qv
