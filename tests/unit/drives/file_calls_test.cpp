// The handle, directory and drive functions of the virtual DOS over a
// temporary directory, with the error codes DOS gives.
#include <sys/xattr.h>

#include "unit/drives/drive_fixture.h"

namespace qv::test {
namespace {

using FileCallTest = DriveTest;

TEST_F(FileCallTest, CreateWriteSeekReadTruncate) {
  uint16_t h = create("test.dat");
  // Handles 0 to 4 are the standard ones, so the first file gets 5.
  EXPECT_EQ(h, 5);
  DosResult w = write(h, "hello world");
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.ax(), 11);
  // AL chooses the origin: 0 the start, 1 the current position, 2 the end. The offset goes in as
  // CX:DX and the new position comes back in DX:AX.
  DosResult seek = onHandle(0x4200, h, 0, 6);
  EXPECT_TRUE(seek.ok);
  EXPECT_EQ(seek.ax(), 6);
  EXPECT_EQ(read(h, 100), "world");
  seek = onHandle(0x4202, h, 0, 0);
  EXPECT_EQ(seek.r.dx, 0);
  EXPECT_EQ(seek.ax(), 11);
  // 0xFFFF:0xFFFB is -5 in 32 bits, which leads from 11 back to 6.
  seek = onHandle(0x4201, h, 0xFFFF, 0xFFFB);  // -5 from the current position
  EXPECT_EQ(seek.ax(), 6);
  EXPECT_EQ(onHandle(0x4203, h).ax(), dos::kInvalidFunction);
  DosResult cut = write(h, "");  // a write of 0 bytes cuts the file here
  EXPECT_TRUE(cut.ok);
  EXPECT_EQ(cut.ax(), 0);
  close(h);
  // The refused seek did not move the position, so the cut fell at 6 and kept the space. The host
  // name is in upper case although the call gave it in lower case.
  EXPECT_EQ(readHost(drive + "/TEST.DAT"), "hello ");

  // A later create empties the file; a position past the end reads nothing.
  h = create("TEST.DAT");
  // AX is only the low word of the new position, hence 0.
  EXPECT_EQ(onHandle(0x4200, h, 1, 0).ax(), 0);  // 65536
  EXPECT_EQ(read(h, 10), "");
  close(h);
  EXPECT_EQ(readHost(drive + "/TEST.DAT"), "");
}

TEST_F(FileCallTest, OpenModesAndErrors) {
  writeHost(drive + "/data.txt", "abc");
  std::filesystem::create_directory(drive + "/dir");
  // A missing last part is "file not found"; a missing directory before it, or a file used as one,
  // is "path not found".
  EXPECT_EQ(named(0x3D00, "MISSING.TXT").ax(), dos::kFileNotFound);
  EXPECT_EQ(named(0x3D00, "NODIR\\DATA.TXT").ax(), dos::kPathNotFound);
  EXPECT_EQ(named(0x3D00, "DATA.TXT\\X").ax(), dos::kPathNotFound);
  EXPECT_EQ(named(0x3D00, "DIR").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3D03, "DATA.TXT").ax(), dos::kInvalidAccess);
  EXPECT_EQ(named(0x3D00, "").ax(), dos::kPathNotFound);

  // Three handles on one file, each with its own access mode and position.
  uint16_t reader = open("DATA.TXT", 0);
  EXPECT_EQ(write(reader, "x").ax(), dos::kAccessDenied);
  EXPECT_EQ(read(reader, 10), "abc");
  uint16_t writer = open("data.txt", 1);
  EXPECT_EQ(read(writer, 1), "<error 5>");
  EXPECT_EQ(write(writer, "X").ax(), 1);
  uint16_t both = open("Data.Txt", 0x42);  // sharing bits are ignored
  // The "X" written through the other handle is visible at once, before that handle is closed.
  EXPECT_EQ(read(both, 3), "Xbc");
  for (uint16_t h : {reader, writer, both}) close(h);
  EXPECT_EQ(onHandle(0x3E00, both).ax(), dos::kInvalidHandle);
  EXPECT_EQ(onHandle(0x3F00, 99, 1).ax(), dos::kInvalidHandle);
  // Twenty files from handle 5 on end at 24, so 25 is the first number past the table.
  EXPECT_EQ(onHandle(0x4200, 25).ax(), dos::kInvalidHandle);

  // Function 0x5B creates only new files, where 0x3C would empty the existing one.
  EXPECT_EQ(named(0x5B00, "DATA.TXT").ax(), dos::kFileExists);
  EXPECT_EQ(named(0x3C00, "DIR").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3C00, "NEW.TXT", dos::kAttrDirectory).ax(), dos::kAccessDenied);
  EXPECT_TRUE(named(0x5B00, "NEW.TXT").ok);
}

TEST_F(FileCallTest, TwentyFilesPerProcessThenError4) {
  writeHost(drive + "/f.txt", "");
  std::vector<uint16_t> handles;
  for (int i = 0; i < kDosMaxOpenFiles; ++i) handles.push_back(open("F.TXT"));
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 24);
  EXPECT_EQ(named(0x3D00, "F.TXT").ax(), dos::kTooManyOpenFiles);
  // This is handle 8. With the rest of 5 to 24 still in use, it is the only one the next open can
  // get.
  close(handles[3]);
  EXPECT_EQ(open("F.TXT"), handles[3]);  // the lowest free handle again

  // Another process has a table of its own; its end closes its files.
  DosFileCallEnv other{memory, fs, state, kDta, 0x0200, {}};
  putName(kNameOffset, "F.TXT");
  // DX is not set, so this relies on Registers starting at 0, which is the value of kNameOffset.
  // call() cannot be used because it always acts for process 0x0100.
  Registers r;
  r.ax = 0x3D00;
  r.ds = kNameSegment;
  ASSERT_TRUE(handleDosFileCall(other, r));
  EXPECT_FALSE(r.carry());
  // The count starts at 5 again although the first process has all its handles in use.
  EXPECT_EQ(r.ax, 5);
  closeProcessFiles(state, fs, 0x0200);
  EXPECT_EQ(state.processes.count(0x0200), 0u);
}

TEST_F(FileCallTest, StandardHandlesAndDevices) {
  EXPECT_EQ(write(1, "out").ax(), 3);
  EXPECT_EQ(write(2, "err").ax(), 3);
  EXPECT_EQ(write(3, "aux").ax(), 3);      // AUX swallows it
  EXPECT_EQ(write(4, "printer").ax(), 7);  // no printer: PRN swallows it too
  EXPECT_EQ(read(0, 10), "");
  // Standard output and standard error end in the same stream; what went to AUX and the printer is
  // missing from it.
  EXPECT_EQ(output, "outerr");
  std::string printed;
  // Set only now, so the "printer" written above is not in `printed`. The function returns how
  // many bytes it took.
  state.printerOutput = [&](const uint8_t* bytes, size_t n) {
    printed.append(reinterpret_cast<const char*>(bytes), n);
    return n;
  };
  write(4, "P1");
  uint16_t lpt = open("LPT1", 1);
  write(lpt, "P2");
  close(lpt);
  EXPECT_EQ(printed, "P1P2");

  uint16_t nul = open("NUL", 2);
  EXPECT_EQ(write(nul, "gone").ax(), 4);
  EXPECT_EQ(read(nul, 4), "");
  // A drive, a path or an extension does not hide a device name: CON.TXT is the console, not a
  // file.
  uint16_t con = create("C:\\CON.TXT");
  write(con, "!");
  EXPECT_EQ(output, "outerr!");
  for (const char* device : {"PRN", "lpt2.txt", "COM1.DAT", "AUX", "CLOCK$"}) {
    uint16_t h = create(device);
    EXPECT_EQ(write(h, "-").ax(), 1);
    EXPECT_EQ(read(h, 9), "");
    close(h);
  }
  EXPECT_EQ(output, "outerr!");
  // The two dashes come from PRN and lpt2.txt. COM1, AUX and CLOCK$ accepted theirs and dropped
  // it.
  EXPECT_EQ(printed, "P1P2--");
  EXPECT_EQ(named(0x4100, "NUL").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3900, "CON").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x4300, "NUL.TXT").ax(), dos::kFileNotFound);
  EXPECT_EQ(named(0x3D00, "NUL\\X").ax(), dos::kPathNotFound);
  // None of the creates above may leave a host file named after a device.
  EXPECT_TRUE(std::filesystem::is_empty(drive));
}

TEST_F(FileCallTest, NamesAreCaseInsensitiveAndNormalised) {
  writeHost(drive + "/readme.txt", "r");
  writeHost(drive + "/longname.txt", "l");
  std::filesystem::create_directory(drive + "/Sub");
  // ".." at the root stays at the root, and long parts are cut to 8 and 3 characters:
  // LONGNAMEISLONG.TXTX finds longname.txt.
  for (const char* name : {"README.TXT", "readme.txt", "c:/readme.txt", "C:\\SUB\\..\\README.TXT",
                           "..\\..\\README.TXT", "\\.\\sub\\.\\..\\readme.txt",
                           "LONGNAMEISLONG.TXTX", "sub/../../longname.txt"}) {
    DosResult res = named(0x3D00, name);
    EXPECT_TRUE(res.ok) << name;
    if (res.ok) close(res.ax());
  }
  // In order: an empty part, an extension without a name, two dots, a space, a plus sign, three
  // dots and a second colon.
  for (const char* bad : {"A\\\\B", "SUB\\.X", "TWO.DOT.S", "SP ACE", "A+B", "...", "C:A:B"}) {
    EXPECT_EQ(named(0x3D00, bad).ax(), dos::kPathNotFound) << bad;
  }
}

TEST_F(FileCallTest, DirectoriesAndCurrentDirectory) {
  EXPECT_TRUE(named(0x3900, "ONE").ok);
  EXPECT_EQ(named(0x3900, "one").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3900, "NONE\\TWO").ax(), dos::kPathNotFound);
  EXPECT_TRUE(std::filesystem::is_directory(drive + "/ONE"));
  EXPECT_TRUE(named(0x3B00, "one").ok);
  EXPECT_TRUE(named(0x3900, "TWO").ok);  // relative to the current directory
  EXPECT_TRUE(named(0x3B00, "TWO").ok);

  // named() leaves DX at 0, and DL = 0 means the current drive. The path comes back without drive
  // letter or leading backslash.
  DosResult cwd = named(0x4700, "");
  EXPECT_TRUE(cwd.ok);
  EXPECT_EQ(memory.readAsciiz(Memory::linear(kNameSegment, kSecondNameOffset)), "ONE\\TWO");
  EXPECT_EQ(named(0x3A00, "\\ONE\\TWO").ax(), dos::kRemoveCurrentDirectory);
  EXPECT_EQ(named(0x3B00, "\\MISSING").ax(), dos::kPathNotFound);

  close(create("FILE.TXT"));
  EXPECT_EQ(named(0x3B00, "FILE.TXT").ax(), dos::kPathNotFound);
  EXPECT_TRUE(named(0x3B00, "..\\..").ok);
  named(0x4700, "");
  // The root is the empty string.
  EXPECT_EQ(memory.readAsciiz(Memory::linear(kNameSegment, kSecondNameOffset)), "");
  // The order matters: the directory can go only after its file has been deleted, and after the
  // current directory has moved out of it.
  EXPECT_EQ(named(0x3A00, "ONE\\TWO").ax(), dos::kAccessDenied);  // not empty
  EXPECT_EQ(named(0x4100, "ONE").ax(), dos::kAccessDenied);       // a directory
  EXPECT_EQ(named(0x3A00, "ONE\\TWO\\FILE.TXT").ax(), dos::kPathNotFound);
  EXPECT_TRUE(named(0x4100, "ONE\\TWO\\FILE.TXT").ok);
  EXPECT_EQ(named(0x4100, "ONE\\TWO\\FILE.TXT").ax(), dos::kFileNotFound);
  EXPECT_TRUE(named(0x3A00, "ONE\\TWO").ok);
  EXPECT_EQ(named(0x3A00, "\\").ax(), dos::kRemoveCurrentDirectory);
  EXPECT_FALSE(std::filesystem::exists(drive + "/ONE/TWO"));

  // The current directory of another drive is its own.
  Registers r;
  r.ax = 0x4700;
  r.dx = 4;  // D:, not mapped
  EXPECT_EQ(call(r).ax(), dos::kInvalidDrive);
}

TEST_F(FileCallTest, DirectoryPathsFitTheCurrentDirectoryBuffer) {
  std::string path;  // \DIR00001\DIR00002... : 9 characters a level
  for (int level = 1; level <= 7; ++level) {
    path += "\\DIR0000" + std::to_string(level);
    EXPECT_TRUE(named(0x3900, path).ok) << path;
  }
  // Seven levels of 9 characters make 63. One more "\X" would make 65, which is refused below.
  EXPECT_EQ(path.size(), 63u);
  EXPECT_TRUE(named(0x3B00, path).ok);
  named(0x4700, "");
  EXPECT_EQ(memory.readAsciiz(Memory::linear(kNameSegment, kSecondNameOffset)), path.substr(1));
  EXPECT_EQ(named(0x3900, path + "\\X").ax(), dos::kPathNotFound);
  // Made directly on the host, so the directory exists and only the length of the path, 70
  // characters, can make the change fail.
  std::filesystem::create_directory(drive +
                                    "/DIR00001/DIR00002/DIR00003/DIR00004/DIR00005/"
                                    "DIR00006/DIR00007/DEEPER");
  EXPECT_EQ(named(0x3B00, "DEEPER").ax(), dos::kPathNotFound);
}

TEST_F(FileCallTest, DrivesSelectionAndFreeSpace) {
  std::filesystem::create_directory(base + "/h");
  ASSERT_TRUE(fs.map('h', base + "/h"));
  Registers r;
  r.ax = 0x1900;
  // Functions 0x19 and 0x0E count drives from 0, so C: is 2.
  EXPECT_EQ(call(r).r.al(), 2);
  r.ax = 0x0E00;
  r.dx = 3;                      // D: does not exist: nothing changes
  // The answer is the number of drives, given even when the selection itself has no effect.
  EXPECT_EQ(call(r).r.al(), 8);  // A to H
  r.ax = 0x1900;
  EXPECT_EQ(call(r).r.al(), 2);
  r.ax = 0x0E00;
  r.dx = 7;
  call(r);
  r.ax = 0x1900;
  EXPECT_EQ(call(r).r.al(), 7);
  // Without a drive letter the name goes to the drive just selected, H:.
  close(create("ON-H.TXT"));
  EXPECT_TRUE(std::filesystem::exists(base + "/h/ON-H.TXT"));
  EXPECT_EQ(named(0x3D00, "Q:\\X").ax(), dos::kPathNotFound);
  close(create("C:\\ON-C.TXT"));
  EXPECT_EQ(named(0x5600, "C:\\ON-C.TXT", 0, "H:\\ON-C.TXT").ax(), dos::kNotSameDevice);

  r.ax = 0x3600;
  // Function 0x36 counts from 1, with 0 for the current drive, so C: is 3 here and not 2.
  r.dx = 3;  // C:
  DosResult space = call(r);
  uint16_t perCluster = space.ax();
  EXPECT_GE(perCluster, 1);
  EXPECT_LE(perCluster, 64);
  // Zero only for a power of two: 64 & 63 is 0, but 48 & 47 is 32.
  EXPECT_EQ(perCluster & (perCluster - 1), 0);
  EXPECT_EQ(space.r.cx, 512);
  EXPECT_LE(space.r.bx, space.r.dx);
  // Multiplied in 64 bits, so that an excessive product cannot wrap round and pass.
  EXPECT_LT(uint64_t{perCluster} * space.r.cx * space.r.bx, uint64_t{1} << 31);
  r.ax = 0x3600;
  r.dx = 17;  // Q:
  EXPECT_EQ(call(r).ax(), 0xFFFF);

  // Function 0x2E sets the verify flag from AL, and 0x54 reads it back.
  r.ax = 0x2E01;
  call(r);
  r.ax = 0x5400;
  EXPECT_EQ(call(r).r.al(), 1);
  r.ax = 0x2E00;
  call(r);
  r.ax = 0x5400;
  EXPECT_EQ(call(r).r.al(), 0);
}

// Host permission bits do not stop root, so the refusals must come from the DOS layer and not from
// the host's own open or unlink.
TEST_F(FileCallTest, AttributesAndReadOnlyRefusedEvenForTheSuperuser) {
  close(create("RO.TXT"));
  close(create("KEEP.TXT"));
  EXPECT_EQ(named(0x4300, "RO.TXT").r.cx, dos::kAttrArchive);
  std::filesystem::create_directory(drive + "/DIR");
  EXPECT_EQ(named(0x4300, "DIR").r.cx, dos::kAttrDirectory);
  EXPECT_EQ(named(0x4300, "NONE").ax(), dos::kFileNotFound);

  EXPECT_TRUE(named(0x4301, "RO.TXT", dos::kAttrReadOnly | dos::kAttrArchive).ok);
  struct stat st;
  ::stat((drive + "/RO.TXT").c_str(), &st);
  // Setting read-only also removes the write permission for owner, group and others on the host.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(named(0x4300, "RO.TXT").r.cx, dos::kAttrReadOnly | dos::kAttrArchive);
  EXPECT_EQ(named(0x3D01, "RO.TXT").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3D02, "RO.TXT").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x3C00, "RO.TXT").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x4100, "RO.TXT").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x5600, "RO.TXT", 0, "OTHER.TXT").ax(), dos::kAccessDenied);
  close(open("RO.TXT", 0));
  EXPECT_TRUE(existsHost(drive + "/RO.TXT"));
  EXPECT_FALSE(existsHost(drive + "/OTHER.TXT"));

  EXPECT_TRUE(named(0x4301, "RO.TXT", 0).ok);
  ::stat((drive + "/RO.TXT").c_str(), &st);
  // Clearing the attribute gives at least the owner write permission back.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  close(open("RO.TXT", 1));

  // Hidden and system are kept in the extended attribute.
  EXPECT_TRUE(named(0x4301, "KEEP.TXT", dos::kAttrHidden | dos::kAttrSystem).ok);
  char value[16] = {};
  // Not every host file system keeps user attributes; where the value cannot be read, these checks
  // are skipped. The size less one leaves a terminating zero in the buffer.
  if (::getxattr((drive + "/KEEP.TXT").c_str(), "user.DOSATTRIB", value, sizeof value - 1) > 0) {
    // Hidden is 2 and system 4. The archive bit of a new file is gone because the call replaces
    // the whole set.
    EXPECT_STREQ(value, "0x6");
    EXPECT_EQ(named(0x4300, "KEEP.TXT").r.cx, dos::kAttrHidden | dos::kAttrSystem);
    uint16_t h = open("KEEP.TXT", 1);  // a write marks the file for backup again
    write(h, "changed");
    close(h);
    EXPECT_EQ(named(0x4300, "KEEP.TXT").r.cx,
              dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive);
  }
  EXPECT_EQ(named(0x4301, "KEEP.TXT", dos::kAttrVolume).ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x4301, "KEEP.TXT", dos::kAttrDirectory).ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x4302, "KEEP.TXT").ax(), dos::kInvalidFunction);
}

TEST_F(FileCallTest, RenameMovesWithinOneDrive) {
  close(create("A.TXT"));
  close(create("B.TXT"));
  std::filesystem::create_directory(drive + "/SUB");
  std::filesystem::create_directory(drive + "/SUB2");
  // An existing target is not replaced.
  EXPECT_EQ(named(0x5600, "A.TXT", 0, "B.TXT").ax(), dos::kAccessDenied);
  EXPECT_EQ(named(0x5600, "NONE.TXT", 0, "C.TXT").ax(), dos::kFileNotFound);
  EXPECT_EQ(named(0x5600, "A.TXT", 0, "NODIR\\A.TXT").ax(), dos::kPathNotFound);
  EXPECT_TRUE(named(0x5600, "a.txt", 0, "sub\\moved.txt").ok);
  EXPECT_TRUE(existsHost(drive + "/SUB/MOVED.TXT"));
  EXPECT_FALSE(existsHost(drive + "/A.TXT"));
  EXPECT_TRUE(named(0x5600, "SUB2", 0, "SUB3").ok);
  // A directory can get a new name, as above, but cannot move into another directory.
  EXPECT_EQ(named(0x5600, "SUB3", 0, "SUB\\SUB3").ax(), dos::kAccessDenied);
  EXPECT_TRUE(named(0x3B00, "SUB").ok);
  EXPECT_EQ(named(0x5600, "\\SUB", 0, "\\SUBX").ax(), dos::kAccessDenied);  // current directory
}

TEST_F(FileCallTest, FileDateAndTimeStayAsSet) {
  uint16_t h = create("STAMP.TXT");
  // Hours start at bit 11 and minutes at bit 5, and seconds are stored halved: 30 becomes 15.
  // Dates count the years from 1980, so 1994 is 14.
  constexpr uint16_t kTime = (13 << 11) | (45 << 5) | 15;          // 13:45:30
  constexpr uint16_t kDate = ((1994 - 1980) << 9) | (7 << 5) | 9;  // 9 July 1994
  EXPECT_TRUE(onHandle(0x5701, h, kTime, kDate).ok);
  // Neither this write nor the close may replace the time that was set.
  write(h, "later write");
  DosResult got = onHandle(0x5700, h);
  EXPECT_EQ(got.r.cx, kTime);
  EXPECT_EQ(got.r.dx, kDate);
  close(h);
  // Opened again, the file must give the same stamp from the host and not from the old handle.
  h = open("STAMP.TXT");
  got = onHandle(0x5700, h);
  EXPECT_EQ(got.r.cx, kTime);
  EXPECT_EQ(got.r.dx, kDate);
  EXPECT_EQ(onHandle(0x5702, h).ax(), dos::kInvalidFunction);
  close(h);
  struct tm tm {};
  struct stat st;
  ::stat((drive + "/STAMP.TXT").c_str(), &st);
  ::localtime_r(&st.st_mtime, &tm);
  // tm_year counts from 1900. The DOS time is local time, so the host's time stamp is converted
  // with localtime_r before the comparison.
  EXPECT_EQ(tm.tm_year, 94);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm.tm_sec, 30);
}

// Function 0x30 is no file call: the handler returns false and leaves AX alone. call() would
// report that as a failure, so the handler is called directly.
TEST_F(FileCallTest, NotMyFunction) {
  Registers r;
  r.ax = 0x3000;
  DosFileCallEnv e = env();
  EXPECT_FALSE(handleDosFileCall(e, r));
  EXPECT_EQ(r.ax, 0x3000);
}

}  // namespace
}  // namespace qv::test
