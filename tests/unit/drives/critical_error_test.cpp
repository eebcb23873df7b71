// A drive whose directory has vanished raises the critical error before the
// call fails, and the handler's answer decides what follows.
#include "tests/unit/as_nobody.h"

#include "unit/drives/drive_fixture.h"

namespace qv::test {
namespace {

class CriticalErrorTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    gone = base + "/gone";
    std::filesystem::create_directory(gone);
    ASSERT_TRUE(fs.map('D', gone));
    std::filesystem::remove(gone);
    criticalError = [this](uint8_t code, uint8_t drive, uint8_t flags) {
      raised.push_back({code, drive, flags});
      CriticalAnswer a = answers.empty() ? CriticalAnswer::Fail : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (a == CriticalAnswer::Retry && answers.empty()) std::filesystem::create_directory(gone);
      return a;
    };
  }

  struct Raised {
    uint8_t code, drive, flags;
  };
  std::string gone;
  std::vector<CriticalAnswer> answers;
  std::vector<Raised> raised;
};

TEST_F(CriticalErrorTest, FailGivesError83) {
  struct Case {
    uint16_t ax;
    const char* name;
    bool write;
  } cases[] = {
      {0x3D00, "D:\\FILE.TXT", false}, {0x3C00, "D:\\FILE.TXT", true}, {0x3900, "D:\\DIR", true},
      {0x3B00, "D:\\", false},         {0x4300, "D:\\X", false},       {0x4E00, "D:\\*.*", false},
      {0x4100, "D:\\X", true},         {0x5600, "D:\\X", true},
  };
  for (const auto& c : cases) {
    raised.clear();
    DosResult res = named(c.ax, c.name, 0, "D:\\Y");
    EXPECT_EQ(res.ax(), dos::kFailOnInt24) << c.name;
    ASSERT_EQ(raised.size(), 1u) << std::hex << c.ax;
    EXPECT_EQ(raised[0].code, dos::kCriticalNotReady);
    EXPECT_EQ(raised[0].drive, 3);
    EXPECT_EQ(raised[0].flags & kCriticalWrite, c.write ? kCriticalWrite : 0) << std::hex << c.ax;
    EXPECT_EQ(raised[0].flags & 0x38, 0x38);
    EXPECT_FALSE(abortRequested);
  }
  Registers r;
  r.ax = 0x3600;
  r.dx = 4;
  EXPECT_EQ(call(r).ax(), 0xFFFF);
  EXPECT_EQ(raised.size(), 2u);
}

TEST_F(CriticalErrorTest, RetryIgnoreAndAbort) {
  answers = {CriticalAnswer::Retry, CriticalAnswer::Retry};  // the second retry finds it back
  DosResult res = named(0x3C00, "D:\\BACK.TXT");
  EXPECT_TRUE(res.ok);
  EXPECT_EQ(raised.size(), 2u);
  close(res.ax());
  EXPECT_TRUE(std::filesystem::exists(gone + "/BACK.TXT"));
  std::filesystem::remove_all(gone);

  raised.clear();
  answers = {CriticalAnswer::Ignore};  // goes on without the drive: nothing there
  EXPECT_EQ(named(0x3D00, "D:\\BACK.TXT").ax(), dos::kPathNotFound);
  EXPECT_EQ(raised.size(), 1u);

  answers = {CriticalAnswer::Abort};
  EXPECT_EQ(named(0x3D00, "D:\\BACK.TXT").ax(), dos::kFailOnInt24);
  EXPECT_TRUE(abortRequested);

  // No handler at all: fail.
  criticalError = nullptr;
  EXPECT_EQ(named(0x3D00, "D:\\BACK.TXT").ax(), dos::kFailOnInt24);
  EXPECT_FALSE(abortRequested);
}

TEST_F(CriticalErrorTest, OtherDrivesAndHandlesGoOn) {
  uint16_t h = create("C:\\OK.TXT");
  EXPECT_EQ(write(h, "fine").ax(), 4);
  close(h);
  EXPECT_TRUE(raised.empty());
  Registers r;
  r.ax = 0x0E03;
  r.dx = 3;
  call(r);  // selecting the vanished drive works; using it fails
  r.ax = 0x1900;
  EXPECT_EQ(call(r).r.al(), 3);
  EXPECT_EQ(named(0x3D00, "X.TXT").ax(), dos::kFailOnInt24);
}

// A drive whose directory the host user may not read: general failure. The
// check runs as a user without privileges.
TEST_F(CriticalErrorTest, UnreadableDriveIsAGeneralFailure) {
  std::filesystem::permissions(drive, std::filesystem::perms::none);
  auto check = [this] {
    raised.clear();
    bool failed = named(0x3D00, "C:\\X.TXT").ax() == dos::kFailOnInt24;
    return failed && raised.size() == 1 && raised[0].code == dos::kCriticalGeneralFailure &&
           raised[0].drive == 2;
  };
  EXPECT_TRUE(asNobody(check));
}

}  // namespace
}  // namespace qv::test
