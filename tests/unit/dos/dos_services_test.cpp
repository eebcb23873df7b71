// The DOS layer through the real opcodes on a temporary drive: directories,
// deletion, the directory search, copy and rename, drives, verify, the
// open-file table and the critical-error capture.
#include <filesystem>
#include <fstream>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

using DosServices = ServicesTest;

// The reference is pushed before dosError, which supplies the value to assign. The second DELETE
// finds the file despite its lower-case name, and its success must bring the error word from 2,
// file not found, back to 0.
TEST_F(DosServices, DeleteSetsTheErrorWordAndRemovesTheFile) {
  writeHost("OLD.TXT", "x");
  run(R"(
.var MISSING 0
.var DONE 1
    push "NONE.TXT"
    DELETE
    push MISSING
    dosError
    assignStatement
    push "old.txt"
    DELETE
    push DONE
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(0), 2);
  EXPECT_EQ(number(1), 0);
  EXPECT_FALSE(existsHost("OLD.TXT"));
}

TEST_F(DosServices, DirectoriesAreMadeEnteredAndRemoved) {
  // The program returns to the root before RMDIR, since DOS does not remove a directory while it
  // is the current one.
  run(R"(
.var INSIDE 0
.var ROOT 1
.var E 2
.var DRV 3
    push "SUB"
    MKDIR
    push "SUB"
    CHDIR
    push INSIDE
    currentDirectory
    assignStatement
    push "\\"
    CHDIR
    push ROOT
    currentDirectory
    assignStatement
    push "SUB"
    RMDIR
    push E
    dosError
    assignStatement
    push DRV
    currentDrive
    assignStatement
    END
)");
  // The current directory comes back without a drive letter; the drive is a separate query that
  // gives "C:".
  EXPECT_EQ(text(0), "\\SUB");
  EXPECT_EQ(text(1), "\\");
  EXPECT_EQ(number(2), 0);
  EXPECT_EQ(text(3), "C:");
  EXPECT_FALSE(existsHost("SUB"));
}

TEST_F(DosServices, SearchReturnsEachMatchThenEmptyWithError18) {
  writeHost("A.TXT", "12345");
  writeHost("B.TXT", "1");
  writeHost("C.DAT", "");
  run(R"(
.var BEFORE 0
.var BEFORESIZE 1
.var FIRST 2
.var FIRSTSIZE 3
.var SECOND 4
.var THIRD 5
.var E 6
.var ATTR 7
.var SIZE 8
    push BEFORE
    nextDirectoryEntry
    assignStatement
    push BEFORESIZE, ""
    fileSize
    assignStatement
    push "*.TXT", 0
    FINDFIRST
    push FIRST
    nextDirectoryEntry
    assignStatement
    push FIRSTSIZE, ""
    fileSize
    assignStatement
    push SECOND
    nextDirectoryEntry
    assignStatement
    push THIRD
    nextDirectoryEntry
    assignStatement
    push E
    dosError
    assignStatement
    push ATTR, ""
    fileAttributes
    assignStatement
    push SIZE, ""
    fileSize
    assignStatement
    END
)");
  // Before any FINDFIRST there is no search to continue, so the name is empty and the size is -1.
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(number(1), -1);
  const std::string first = text(2), second = text(4);
  // The order of matches follows the host directory and is not fixed, so either is accepted as
  // long as both files appear. C.DAT must not.
  EXPECT_TRUE((first == "A.TXT" && second == "B.TXT") || (first == "B.TXT" && second == "A.TXT"))
      << first << " " << second;
  // The size was read right after the first match, so it must belong to whichever file came first:
  // 5 bytes for A.TXT, 1 for B.TXT.
  EXPECT_EQ(number(3), first == "A.TXT" ? 5 : 1);
  EXPECT_EQ(text(5), "");
  // 18 is the DOS code for no more files. Once the search has run out, attributes and size have no
  // entry to describe and give -1.
  EXPECT_EQ(number(6), 18);
  EXPECT_EQ(number(7), -1);
  EXPECT_EQ(number(8), -1);
}

TEST_F(DosServices, CopyKeepsAttributesDateAndTime) {
  writeHost("SRC.TXT", std::string(5000, 'q') + "end");
  // The source is set 40 days back, so a copy stamped with the present moment would show a
  // different date.
  std::filesystem::last_write_time(
      host("SRC.TXT"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));
  run(R"(
.var E 0
.var DS 1
.var DD 2
.var TS 3
.var TD 4
.var AS 5
.var AD 6
    push "SRC.TXT", 0x21
    SETATTR
    push "SRC.TXT", "DST.TXT"
    COPY
    push E
    dosError
    assignStatement
    push DS, "SRC.TXT"
    fileDate
    assignStatement
    push DD, "DST.TXT"
    fileDate
    assignStatement
    push TS, "SRC.TXT"
    fileTime
    assignStatement
    push TD, "DST.TXT"
    fileTime
    assignStatement
    push AS, "SRC.TXT"
    fileAttributes
    assignStatement
    push AD, "DST.TXT"
    fileAttributes
    assignStatement
    END
)");
  EXPECT_EQ(number(0), 0);
  EXPECT_EQ(readHost("DST.TXT"), readHost("SRC.TXT"));
  // Without this check, two failed date queries that both returned -1 would count as equal.
  EXPECT_GT(number(1), 0);
  EXPECT_EQ(number(1), number(2));
  EXPECT_EQ(number(3), number(4));
  // 0x21 is read-only (0x01) plus archive (0x20). The copy must write all its data even though the
  // finished file ends up read-only.
  EXPECT_EQ(number(5), 0x21);
  EXPECT_EQ(number(6), 0x21);
}

TEST_F(DosServices, CopyRefusals) {
  writeHost("SRC.TXT", "new");
  writeHost("RO.TXT", "old");
  run(R"(
.var MISSING 0
.var READONLY 1
    push "RO.TXT", 1
    SETATTR
    push "NONE.TXT", "OUT.TXT"
    COPY
    push MISSING
    dosError
    assignStatement
    push "SRC.TXT", "RO.TXT"
    COPY
    push READONLY
    dosError
    assignStatement
    END
)");
  // Error 2 is file not found, and the failed copy must not leave an empty destination behind.
  EXPECT_EQ(number(0), 2);
  EXPECT_FALSE(existsHost("OUT.TXT"));
  // Error 5 is access denied: the read-only file refuses to be overwritten and keeps its old
  // content.
  EXPECT_EQ(number(1), 5);
  EXPECT_EQ(readHost("RO.TXT"), "old");
}

// With 300 free bytes or fewer the copy goes through the 300-byte buffer.
TEST_F(DosServices, CopyWorksInSmallBlocksWhenTheAreaIsFull) {
  // The letters repeat every 26 bytes, and 300 is no multiple of 26, so consecutive blocks start
  // on different letters: the second starts with 'o'. Blocks written twice or in the wrong order
  // would show in the comparison.
  std::string content;
  for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
  writeHost("SRC.TXT", content);
  uint16_t address = 0;
  // Taking all but 200 of the free bytes brings the space under the limit of 300, which the next
  // line confirms before the copy relies on it.
  ASSERT_TRUE(allocateData(k, static_cast<uint16_t>(freeBytes(k) - 200), address));
  ASSERT_LE(k.vars.freeSpace(), 300);
  // copyFile is called directly, so the test lays out the names itself: the source in secondName,
  // the destination in the work buffer with a closing zero that workLength does not count.
  k.services.dos.secondName = "SRC.TXT";
  const std::string destination = "DST.TXT";
  std::copy(destination.begin(), destination.end(), k.numbers.workBuffer.begin());
  k.numbers.workBuffer[destination.size()] = 0;
  k.numbers.workLength = static_cast<uint16_t>(destination.size());
  copyFile(k);
  EXPECT_EQ(k.dos.errorWord, 0);
  EXPECT_EQ(readHost("DST.TXT"), content);
}

TEST_F(DosServices, RenameMovesTheFile) {
  writeHost("A.TXT", "a");
  run(R"(
.var E 0
    push "A.TXT", "B.TXT"
    RENAME
    push E
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(0), 0);
  EXPECT_FALSE(existsHost("A.TXT"));
  EXPECT_EQ(readHost("B.TXT"), "a");
}

TEST_F(DosServices, DrivesAndVerify) {
  run(R"(
.var LOWER 0
.var ABSENT 1
.var DRV 2
.var V 3
.var FREE 4
.var NOFREE 5
.var NOFREEERR 6
    push "c:"
    DRIVE
    push LOWER
    dosError
    assignStatement
    push "Q"
    DRIVE
    push ABSENT
    dosError
    assignStatement
    push DRV
    currentDrive
    assignStatement
    push 1
    VERIFY
    push V
    verifyFlag
    assignStatement
    push 0
    VERIFY
    push FREE, "c"
    diskFree
    assignStatement
    push NOFREE, "Q"
    diskFree
    assignStatement
    push NOFREEERR
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(0), 0);
  // 15 is the DOS code for an invalid drive. The failed DRIVE must also leave the current drive as
  // it was, which the next check confirms.
  EXPECT_EQ(number(1), 15);
  EXPECT_EQ(text(2), "C:");
  EXPECT_EQ(number(3), 1);
  // The free space comes back as a real, since a byte count soon exceeds what a 16-bit integer
  // holds.
  EXPECT_TRUE(isReal(4));
  EXPECT_GT(number(4), 0);
  EXPECT_EQ(number(5), -1);
  EXPECT_EQ(number(6), 15);
}

TEST_F(DosServices, BadDriveTextsRaiseInvalidOperation) {
  // A letter without a drive, such as Q, only sets the DOS error word. A text that does not begin
  // with a letter stops the program with a runtime error instead.
  for (const char* op : {"DRIVE", "diskFree"}) {
    for (const char* textOperand : {"\"\"", "\"1\""}) {
      SCOPED_TRACE(std::string(op) + " " + textOperand);
      run(std::string("    push ") + textOperand + "\n    " + op + "\n    END\n",
          err::kInvalidOperation);
    }
  }
}

TEST_F(DosServices, OpenFileTableHoldsTwentyHandles) {
  run(R"(
.var H 0
.var LAST 1
.var E 2
.var MISSING 3
.var MISSINGERR 4
.var NOTHELD 5
.var I 6
    push MISSING, "NONE.TXT", 0
    openFile
    assignStatement
    push MISSINGERR
    dosError
    assignStatement
    FOR I = 1 TO 20
    push H, "F.TXT", 1
    openFile
    assignStatement
    NEXT
    push LAST, "F.TXT", 1
    openFile
    assignStatement
    push E
    dosError
    assignStatement
    push 999
    CLOSE
    push NOTHELD
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(3), -1);
  EXPECT_EQ(number(4), 2);
  // DOS gives handles 0 to 4 to the standard devices, so a file gets 5 or more. H keeps the result
  // of the twentieth open, which would be -1 had the table been full by then.
  EXPECT_GE(number(0), 5);
  EXPECT_EQ(number(1), -1);
  // The twenty-first open fails with 4, too many open files; closing 999, a handle that was never
  // given out, fails with 6, invalid handle.
  EXPECT_EQ(number(2), 4);
  EXPECT_EQ(number(5), 6);
  EXPECT_EQ(k.services.dos.openCount, 0) << "END closes every file";
  EXPECT_TRUE(existsHost("F.TXT"));
}

// Names that climb above the drive's root stay inside it.
TEST_F(DosServices, NamesNeverLeaveTheDrive) {
  // The target really exists on the host, outside the mapped drive. A name that was followed
  // upwards would therefore succeed and be noticed, either by the missing file or by the copy.
  std::filesystem::create_directory(base + "/outside");
  std::ofstream(base + "/outside/SECRET.TXT") << "secret";
  run(R"(
.var E 0
    push "C:\\..\\..\\OUTSIDE\\SECRET.TXT"
    DELETE
    push "..\\OUTSIDE\\SECRET.TXT"
    DELETE
    push "../outside/secret.txt", "STOLEN.TXT"
    COPY
    push E
    dosError
    assignStatement
    END
)");
  EXPECT_TRUE(std::filesystem::exists(base + "/outside/SECRET.TXT"));
  EXPECT_FALSE(existsHost("STOLEN.TXT"));
  // E holds the outcome of the COPY alone; the two DELETEs are judged by the file that is still
  // there.
  EXPECT_NE(number(0), 0);
}

// A drive whose directory has gone: the critical error becomes 100 + code.
TEST_F(DosServices, CriticalErrorBecomesHundredPlusCode) {
  const std::string gone = base + "/d";
  // The directory has to exist while D is mapped and vanish afterwards, so that the drive is known
  // but every access to it fails.
  std::filesystem::create_directory(gone);
  std::string error;
  ASSERT_TRUE(drives.map('D', gone, &error)) << error;
  std::filesystem::remove_all(gone);
  run(R"(
.var E 0
    push "D:\\X.TXT"
    DELETE
    push E
    dosError
    assignStatement
    END
)");
  // The offset keeps critical errors apart from ordinary codes: 2 would be file not found, 102 a
  // critical error with code 2. The captured code must then be cleared, or a later operation could
  // report it again.
  EXPECT_GE(number(0), 100);
  EXPECT_EQ(k.resident.criticalErrorCode, 0);
}

}  // namespace
}  // namespace qv::test
