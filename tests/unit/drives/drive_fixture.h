// A virtual DOS over a temporary directory: drive C: is <tmp>/c, and
// <tmp>/outside holds what no DOS call may reach. INT 0x21 file calls are
// made at register level with the names at DS:DX (and ES:DI).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/drives/host_drives.h"
#include "kernel/platform/dos_file_calls.h"
#include "tests/unit/temporary_drive.h"

namespace qv::test {

// Names and data lie in separate segments. The first name has 0x200 bytes, 511 characters and the
// final zero, before it would run into the second.
inline constexpr uint16_t kNameSegment = 0x2000;
inline constexpr uint16_t kNameOffset = 0x0000;
inline constexpr uint16_t kSecondNameOffset = 0x0200;
inline constexpr uint16_t kBufferSegment = 0x3000;
inline constexpr FarPtr kDta{0x4000, 0x0080};

// The outcome of one call: carry clear, and the registers after it.
struct DosResult {
  // When this is false, ax() is the DOS error code and not a result.
  bool ok = false;
  Registers r;
  uint16_t ax() const { return r.ax; }
};

// Memory, drives and DOS state last for the whole test, so open handles, the current drive and the
// current directories carry over from one call to the next. A derived SetUp must run this one
// first.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = temporary.path();
    drive = base + "/c";
    outside = base + "/outside";
    std::filesystem::create_directory(drive);
    std::filesystem::create_directory(outside);
    writeHost(outside + "/secret.txt", "secret");
    std::string error;
    ASSERT_TRUE(fs.map('C', drive, &error)) << error;
    state.currentDrive = fs.defaultDrive();
    state.standardOutput = [this](const uint8_t* bytes, size_t n) {
      output.append(reinterpret_cast<const char*>(bytes), n);
    };
  }

  DosFileCallEnv env() {
    // 0x0100 is the process whose handle table the calls use; a test that needs a second process
    // builds its own environment.
    DosFileCallEnv e{memory, fs, state, kDta, 0x0100, criticalError};
    return e;
  }

  // Performs INT 0x21 with AX and the other registers as `r` holds them.
  DosResult call(Registers r) {
    DosFileCallEnv e = env();
    // True means that the function was recognised, even if it failed with a DOS error.
    EXPECT_TRUE(handleDosFileCall(e, r)) << "AH=" << int(r.ah());
    // Holds the answer of the latest call only; the next call overwrites it.
    abortRequested = e.abortRequested;
    return {!r.carry(), r};
  }
  // A call with a name at DS:DX (and an optional second one at ES:DI).
  DosResult named(uint16_t ax, const std::string& name, uint16_t cx = 0,
                  const std::string& second = "") {
    putName(kNameOffset, name);
    // Written even when empty, so that no name from an earlier call is left there.
    putName(kSecondNameOffset, second);
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.ds = r.es = kNameSegment;
    r.dx = kNameOffset;
    r.di = kSecondNameOffset;
    // Function 0x47 stores the current directory at DS:SI, so its result is read from the second
    // name's buffer.
    r.si = kSecondNameOffset;
    return call(r);
  }
  // For a seek, CX and DX are the high and low words of the position; for reads and writes, CX is
  // the count and DX the buffer offset.
  DosResult onHandle(uint16_t ax, uint16_t handle, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = handle;
    r.cx = cx;
    r.dx = dx;
    r.ds = kBufferSegment;
    return call(r);
  }

  // If the open fails, the value returned is the error code, not a handle.
  uint16_t open(const std::string& name, uint8_t mode = 0) {
    DosResult res = named(0x3D00 | mode, name);
    EXPECT_TRUE(res.ok) << name << " error " << res.ax();
    return res.ax();
  }
  uint16_t create(const std::string& name, uint16_t attributes = 0) {
    DosResult res = named(0x3C00, name, attributes);
    EXPECT_TRUE(res.ok) << name << " error " << res.ax();
    return res.ax();
  }
  DosResult write(uint16_t handle, const std::string& bytes) {
    memory.copyIn(Memory::linear(kBufferSegment, 0), bytes.data(), bytes.size());
    // The count is 16 bits wide, so one write can pass at most 65535 bytes.
    return onHandle(0x4000, handle, static_cast<uint16_t>(bytes.size()), 0);
  }
  std::string read(uint16_t handle, uint16_t count) {
    DosResult res = onHandle(0x3F00, handle, count, 0);
    // An error becomes text, so a test can compare it like data: access denied reads as "<error
    // 5>".
    if (!res.ok) return "<error " + std::to_string(res.ax()) + ">";
    std::string s(res.ax(), '\0');
    memory.copyOut(Memory::linear(kBufferSegment, 0), s.data(), s.size());
    return s;
  }
  void close(uint16_t handle) { EXPECT_TRUE(onHandle(0x3E00, handle).ok); }

  void putName(uint16_t offset, const std::string& name) {
    uint32_t at = Memory::linear(kNameSegment, offset);
    memory.copyIn(at, name.data(), name.size());
    // The copy above leaves out the string's terminator, which DOS needs to find the end of the
    // name.
    memory.write8(at + static_cast<uint32_t>(name.size()), 0);
  }

  static void writeHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool existsHost(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so even a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
  }

  Memory memory;
  HostDrives fs;
  DosFileState state;
  std::function<CriticalAnswer(uint8_t, uint8_t, uint8_t)> criticalError;
  bool abortRequested = false;
  std::string output;
  TemporaryDrive temporary{"qv-drives"};
  std::string base, drive, outside;
};

}  // namespace qv::test
