// The machine's DOS with real drives: file calls reach the drives, and a
// drive whose directory is gone raises the critical error through 0x24.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/drives/host_drives.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "tests/unit/temporary_drive.h"

namespace qv {
namespace {

// Joins a temporary host directory, mapped as drive D:, to a machine's DOS. Members are destroyed
// in reverse order, so the machine goes before the drives it points to, and the drives go before
// the directory.
class DosDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(drives_.map('D', dir_, &error)) << error;
    m_.dos().setFileSystem(&drives_);
    // Ten characters and the closing zero, which DOS needs to find the end of the name.
    m_.memory().copyIn(Memory::linear(0x5000, 0), "D:\\NEW.TXT", 11);
  }

  // Calls the create function with the name at 5000:0000, where SetUp put it. Carry in the
  // returned registers tells failure, and AX then holds the error.
  Registers create() {
    Registers r;
    r.ax = 0x3C00;
    r.ds = 0x5000;
    r.dx = 0;
    m_.interrupt(0x21, r);
    return r;
  }

  test::TemporaryDrive temporary_{"qv-machine-drive"};
  const std::string dir_ = temporary_.path();
  HostDrives drives_;
  Machine m_;
};

TEST_F(DosDrives, FileCallsReachTheDrives) {
  Registers r = create();
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/NEW.TXT"));
  Registers d;
  d.setAh(0x19);
  m_.interrupt(0x21, d);
  // Drives count from A: as 0, so D: is 3.
  EXPECT_EQ(d.al(), 3) << "the only drive, D:, is current";
}

TEST_F(DosDrives, VanishedDirectoryRaisesTheCriticalError) {
  std::filesystem::remove_all(dir_);
  int calls = 0;
  // A marker that the handler overwrites with the low byte of DI; any other value afterwards shows
  // that an error code arrived.
  uint8_t code = 0xFF;
  // Captured by reference, so the same handler can answer fail first and abort later.
  uint8_t answer = 3;  // fail
  m_.setVector(0x24, m_.addHandler([&](Machine&, Registers& r) {
    ++calls;
    code = static_cast<uint8_t>(r.di & 0xFF);
    r.setAl(answer);
  }));
  Registers r = create();
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x53) << "fail on interrupt 24";
  EXPECT_EQ(calls, 1);
  EXPECT_NE(code, 0xFF);
  EXPECT_EQ(m_.dos().inDos(), 0);

  // Abort ends the program that made the call.
  answer = 2;
  bool after = false;
  ExecResult res;
  m_.run([&] {
    res = m_.exec(
        [&](Machine&, std::string_view) {
          // With the abort answer this call does not come back: the program ends inside it,
          // `after` stays false and the 9 is not returned.
          create();
          after = true;
          return 9;
        },
        "", false);
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(res.exitCode, 0);
  Registers rc;
  rc.ax = 0x4D00;
  m_.interrupt(0x21, rc);
  EXPECT_EQ(rc.ah(), 2) << "terminated by a critical-error abort";
  // The aborted call never reached its normal end, yet the inside-DOS byte must be clear again.
  EXPECT_EQ(m_.dos().inDos(), 0);
}

// The printer devices print on printer 0 through interrupt 0x17; a printer
// that stops taking bytes ends the write short instead of losing them unseen.
TEST_F(DosDrives, PrinterDevicesPrintThroughTheBios) {
  std::string printed;
  // Bytes the printer still accepts, counted across both writes: "ab" uses two, which leaves one
  // for the 'c' of "cde".
  int limit = 3;
  m_.setVector(0x17, m_.addHandler([&](Machine&, Registers& r) {
    if (r.ah() != 0x00) return;
    if (r.dx != 0 || limit == 0) {
      r.setAh(0x01);  // time-out
      return;
    }
    --limit;
    printed.push_back(static_cast<char>(r.al()));
    r.setAh(0x90);
  }));
  auto write = [&](uint16_t handle, const char* text, uint16_t length) {
    m_.memory().copyIn(Memory::linear(0x5000, 0x100), text, length);
    Registers r;
    r.setAh(0x40);
    r.bx = handle;
    r.cx = length;
    r.ds = 0x5000;
    r.dx = 0x100;
    m_.interrupt(0x21, r);
    return r;
  };
  // Handle 4 is DOS's standard printer handle, so this write needs no open call before it.
  Registers r = write(4, "ab", 2);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 2);
  m_.memory().copyIn(Memory::linear(0x5000, 0), "LPT1", 5);
  Registers open;
  open.ax = 0x3D01;
  open.ds = 0x5000;
  open.dx = 0;
  m_.interrupt(0x21, open);
  ASSERT_FALSE(open.carry());
  r = write(open.ax, "cde", 3);
  // A short write is not an error: carry stays clear, and the caller learns of it only by
  // comparing AX with the length it asked for.
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 1) << "the printer took one byte more, then timed out";
  EXPECT_EQ(printed, "abc");
}

}  // namespace
}  // namespace qv
