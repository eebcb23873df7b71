// COPY and SAVEVARS on a disk that fills up: the drive is the temporary
// one with room for a few bytes more, its writes cut short beyond them as a
// full disk's are. What failed leaves nothing half-written behind.
#include <algorithm>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

// A file system over another whose disk holds only `room` more bytes.
class FullDisk : public DosFileSystem {
 public:
  FullDisk(DosFileSystem& disk, uint32_t room) : disk_(disk), room_(room) {}
  void setRoom(uint32_t room) { room_ = room; }

  bool hasDrive(uint8_t drive) const override { return disk_.hasDrive(drive); }
  uint8_t defaultDrive() const override { return disk_.defaultDrive(); }
  DosStatus lookup(const DosPath& path, DosDirEntry& entry) override {
    return disk_.lookup(path, entry);
  }
  DosStatus list(const DosPath& directory, std::vector<DosDirEntry>& entries) override {
    return disk_.list(directory, entries);
  }
  DosStatus open(const DosPath& path, DosAccess access, DosFileId& file) override {
    return disk_.open(path, access, file);
  }
  DosStatus create(const DosPath& path, uint8_t attributes, bool mustBeNew,
                   DosFileId& file) override {
    return disk_.create(path, attributes, mustBeNew, file);
  }
  DosStatus close(DosFileId file) override { return disk_.close(file); }
  DosStatus read(DosFileId file, uint32_t position, uint8_t* buffer, uint16_t count,
                 uint16_t& done) override {
    return disk_.read(file, position, buffer, count, done);
  }
  DosStatus write(DosFileId file, uint32_t position, const uint8_t* buffer, uint16_t count,
                  uint16_t& done) override {
    if (count == 0) return disk_.write(file, position, buffer, 0, done);
    const auto fits = static_cast<uint16_t>(std::min<uint32_t>(count, room_));
    done = 0;
    if (fits == 0) return DosStatus::success();  // full: a short count, not an error
    DosStatus s = disk_.write(file, position, buffer, fits, done);
    room_ -= done;
    return s;
  }
  DosStatus fileSize(DosFileId file, uint32_t& size) override { return disk_.fileSize(file, size); }
  DosStatus getFileTime(DosFileId file, uint16_t& time, uint16_t& date) override {
    return disk_.getFileTime(file, time, date);
  }
  DosStatus setFileTime(DosFileId file, uint16_t time, uint16_t date) override {
    return disk_.setFileTime(file, time, date);
  }
  DosStatus remove(const DosPath& path) override { return disk_.remove(path); }
  DosStatus rename(const DosPath& from, const DosPath& to) override {
    return disk_.rename(from, to);
  }
  DosStatus makeDirectory(const DosPath& path) override { return disk_.makeDirectory(path); }
  DosStatus removeDirectory(const DosPath& path) override { return disk_.removeDirectory(path); }
  DosStatus setAttributes(const DosPath& path, uint8_t attributes) override {
    return disk_.setAttributes(path, attributes);
  }
  DosStatus diskSpace(uint8_t drive, DosDiskSpace& space) override {
    return disk_.diskSpace(drive, space);
  }

 private:
  DosFileSystem& disk_;
  uint32_t room_;
};

class FullDiskTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    machine.dos().setFileSystem(&full);
  }
  FullDisk full{drives, 1000};
};

TEST_F(FullDiskTest, AFailedCopyLeavesNoDestination) {
  writeHost("BIG.TXT", std::string(5000, 'b'));
  writeHost("OLD.TXT", "an older file");
  run(R"(
.var NEW 0
.var OVER 1
    push "BIG.TXT", "NEW.TXT"
    COPY
    push NEW
    dosError
    assignStatement
    push "BIG.TXT", "OLD.TXT"
    COPY
    push OVER
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(0), -1) << "a short write";
  EXPECT_FALSE(existsHost("NEW.TXT"));
  EXPECT_EQ(number(1), -1);
  EXPECT_FALSE(existsHost("OLD.TXT")) << "the destination was emptied before the disk filled";
  EXPECT_EQ(readHost("BIG.TXT"), std::string(5000, 'b'));
}

// An image that does not fit is taken off the file again: what the file held
// before the image's place stays, and a file made for it is left empty.
TEST_F(FullDiskTest, AFailedSaveTakesItsImageOffTheFile) {
  writeHost("KEPT.IMG", "data before");
  full.setRoom(20);  // the header, not the rest
  run(R"(
.var H 0
.var E 1
.var S 2
.var NEWH 3
.var E2 4
    push S, "a string long enough to need more than the room there is on the disk"
    assignStatement
    push H, "KEPT.IMG", 1
    openFile
    assignStatement
    push H, 11
    saveVariables
    push E
    dosError
    assignStatement
    push H
    CLOSE
    push NEWH, "NEW.IMG", 1
    openFile
    assignStatement
    push NEWH, 0
    saveVariables
    push E2
    dosError
    assignStatement
    push NEWH
    CLOSE
    END
)");
  EXPECT_EQ(number(1), -1);
  EXPECT_EQ(readHost("KEPT.IMG"), "data before");
  EXPECT_EQ(number(4), -1);
  EXPECT_EQ(readHost("NEW.IMG"), "");
}

}  // namespace
}  // namespace qv::test
