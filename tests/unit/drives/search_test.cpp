// Find first and find next: wildcards with 8.3 semantics, the attribute rules,
// the DTA layout, and which host names DOS sees at all.
#include "kernel/platform/dos_path.h"
#include "unit/drives/drive_fixture.h"

namespace qv::test {
namespace {

class SearchTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    // Created out of order and in mixed case, so that sorted, upper-case results cannot come from
    // the creation order. The five bytes of content are the size checked in EntryInTheDta.
    for (const char* name : {"b.txt", "A.TXT", "c.dat", "noext", "x.t"})
      writeHost(drive + "/" + name, "12345");
    // Host names DOS cannot show: never listed, never opened.
    for (const char* name : {"long name.txt", "archive.tar.gz", ".profile", "toolongname.txt",
                             "caf\xC3\xA9.txt", "nul.txt", "ext.long"}) {
      writeHost(drive + "/" + name, "hidden");
    }
    std::filesystem::create_directory(drive + "/Sub");
    writeHost(drive + "/Sub/in.txt", "");
    // Created through DOS so that the hidden attribute is recorded with it; the handle is closed
    // at once because just the entry is needed.
    close(create("H.TXT", dos::kAttrHidden));
    // The name fits 8.3, so its absence from the results is due to its being a link.
    std::filesystem::create_symlink("A.TXT", drive + "/link.txt");
  }

  // All names a search returns, in order; the last call's error in `error`.
  std::vector<std::string> find(const std::string& pattern, uint8_t attributes,
                                uint16_t* error = nullptr) {
    // One find first, then find next until a call fails. Each find next continues from the state
    // that the call before it left in the DTA.
    std::vector<std::string> names;
    DosResult res = named(0x4E00, pattern, attributes);
    while (res.ok) {
      // 13 bytes hold the longest name: 8 letters, the dot, 3 letters and the closing zero.
      names.push_back(memory.readAsciiz(Memory::linear(kDta.segment, kDta.offset + 0x1E), 13));
      Registers r;
      r.ax = 0x4F00;
      res = call(r);
    }
    // The loop ends on a failed call, so this is an error code even after a search that found
    // files.
    if (error) *error = res.ax();
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(SearchTest, WildcardsAndAttributes) {
  struct Case {
    const char* pattern;
    uint8_t attributes;
    Names expected;
  } cases[] = {
      {"*.*", 0, {"A.TXT", "B.TXT", "C.DAT", "NOEXT", "X.T"}},
      {"*.TXT", 0, {"A.TXT", "B.TXT"}},
      {"*", 0, {"NOEXT"}},  // '*' stops at the dot
      {"?.T*", 0, {"A.TXT", "B.TXT", "X.T"}},
      {"?.T", 0, {"X.T"}},
      {"????????.???", 0, {"A.TXT", "B.TXT", "C.DAT", "NOEXT", "X.T"}},
      {"NO*.", 0, {"NOEXT"}},
      {"a*.txt", 0, {"A.TXT"}},
      {"*.*", dos::kAttrHidden, {"A.TXT", "B.TXT", "C.DAT", "H.TXT", "NOEXT", "X.T"}},
      {"*.*", dos::kAttrDirectory, {"A.TXT", "B.TXT", "C.DAT", "NOEXT", "SUB", "X.T"}},
      {"*.*", dos::kAttrReadOnly | dos::kAttrArchive, {"A.TXT", "B.TXT", "C.DAT", "NOEXT", "X.T"}},
      {"SUB\\*.*", dos::kAttrDirectory, {".", "..", "IN.TXT"}},
      {"C:/sub/*", dos::kAttrDirectory, {".", ".."}},
      {"SUB\\*.*", 0, {"IN.TXT"}},
      {"A.TXT", 0, {"A.TXT"}},
      {"*.*", dos::kAttrVolume, {}},  // a mapped drive has no volume label
      {"Z*.*", 0, {}},
  };
  for (const auto& c : cases) {
    uint16_t error = 0;
    EXPECT_EQ(find(c.pattern, c.attributes, &error), c.expected) << c.pattern;
    // A search that found files ends with the same error as one that found none.
    EXPECT_EQ(error, dos::kNoMoreFiles) << c.pattern;
  }
  uint16_t error = 0;
  EXPECT_TRUE(find("NONE\\*.*", 0, &error).empty());
  EXPECT_EQ(error, dos::kPathNotFound);
  // S* would match SUB, but wildcards are not expanded in the directory part, so this is a missing
  // path rather than an empty result.
  EXPECT_TRUE(find("S*\\*.*", 0, &error).empty());
  EXPECT_EQ(error, dos::kPathNotFound);
}

TEST_F(SearchTest, EntryInTheDta) {
  ASSERT_TRUE(named(0x4E00, "C.DAT", 0).ok);
  uint32_t dta = Memory::linear(kDta);
  EXPECT_EQ(memory.read8(dta + 0x15), dos::kAttrArchive);
  EXPECT_EQ(memory.read32(dta + 0x1A), 5u);
  EXPECT_EQ(memory.readAsciiz(dta + 0x1E), "C.DAT");
  struct stat st;
  ::stat((drive + "/c.dat").c_str(), &st);
  // The expected fields come from local time, because the date and time in the DTA are compared as
  // local values.
  struct tm tm {};
  ::localtime_r(&st.st_mtime, &tm);
  // The date packs the year since 1980 above 4 bits of month and 5 of day: 12 May 1989 is 9 * 512
  // + 5 * 32 + 12 = 4780. The time packs hours, 6 bits of minutes and 5 bits of half seconds.
  uint16_t date = memory.read16(dta + 0x18), time = memory.read16(dta + 0x16);
  EXPECT_EQ(1980 + (date >> 9), 1900 + tm.tm_year);
  EXPECT_EQ((date >> 5) & 0x0F, tm.tm_mon + 1);
  EXPECT_EQ(date & 0x1F, tm.tm_mday);
  EXPECT_EQ(time >> 11, tm.tm_hour);
  EXPECT_EQ((time >> 5) & 0x3F, tm.tm_min);
  // Seconds are kept in steps of two: 59 is stored as 29 and reads back as 58, hence the cleared
  // low bit on the host side.
  EXPECT_EQ((time & 0x1F) * 2, tm.tm_sec & ~1);
}

TEST_F(SearchTest, SearchesLiveInTheirDta) {
  DosResult first = named(0x4E00, "*.TXT", 0);
  ASSERT_TRUE(first.ok);
  // 2Bh bytes are the whole DTA of a search, up to the end of the 13-byte name at 1Eh.
  uint8_t saved[0x2B];
  memory.copyOut(Memory::linear(kDta), saved, sizeof saved);
  // Another search elsewhere, and garbage, do not disturb the first one.
  EXPECT_EQ(find("SUB\\*.*", 0), Names{"IN.TXT"});
  // find() used the same DTA and overwrote it. Putting the saved bytes back must be enough to go
  // on after A.TXT.
  memory.copyIn(Memory::linear(kDta), saved, sizeof saved);
  Registers r;
  r.ax = 0x4F00;
  DosResult next = call(r);
  ASSERT_TRUE(next.ok);
  EXPECT_EQ(memory.readAsciiz(Memory::linear(kDta.segment, kDta.offset + 0x1E)), "B.TXT");
  // A DTA that holds no search, whether garbage or zeros, must end the search cleanly instead of
  // being taken for a position.
  memory.fill(Memory::linear(kDta), 0xEE, 0x2B);
  EXPECT_EQ(call(r).ax(), dos::kNoMoreFiles);
  memory.fill(Memory::linear(kDta), 0, 0x2B);
  EXPECT_EQ(call(r).ax(), dos::kNoMoreFiles);
}

TEST_F(SearchTest, HostNamesOutsideTheEightThreeRuleStayInvisible) {
  for (const char* name : {"LONG NAME.TXT", "ARCHIVE.TAR.GZ", ".PROFILE", "TOOLONGNAME.TXT",
                           "CAF\xC3\xA9.TXT", "EXT.LONG", "LINK.TXT"}) {
    DosResult res = named(0x3D00, name);
    EXPECT_FALSE(res.ok) << name;
  }
  // Cut to 8.3, those two names are others: they find nothing either.
  EXPECT_EQ(named(0x3D00, "TOOLONGNAME.TXT").ax(), dos::kFileNotFound);
  // Cut to three letters of extension this asks for EXT.LON, which must not find the host's
  // ext.long.
  EXPECT_EQ(named(0x3D00, "EXT.LONG").ax(), dos::kFileNotFound);

  // An empty DOS name means the host name is not visible: too long in either part, a second dot, a
  // leading or trailing dot, a character not accepted, or a device name, which counts even with an
  // extension as in lpt1.txt.
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"Makefile", "MAKEFILE"},
      {"A", "A"},
      {"x~1.$$$", "X~1.$$$"},
      {"12345678.123", "12345678.123"},
      {"123456789", ""},
      {"a.b.c", ""},
      {".x", ""},
      {"x.", ""},
      {"a b", ""},
      {"a+b", ""},
      {"caf\xC3\xA9", ""},
      {"con", ""},
      {"lpt1.txt", ""},
      {"x.abcd", ""},
      {"a\x01", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosNameOfHostName(c.host), c.dos) << c.host;
    // The quick match agrees: a host name shows as its upper-cased spelling
    // exactly when it has a DOS name, and as nothing else.
    std::string shouted = c.host;
    // Only a to z are changed, by the distance of 32 to their capitals, so the bytes of the
    // accented name stay as they are.
    for (char& ch : shouted) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    EXPECT_EQ(hostNameShowsAs(c.host, shouted), *c.dos != '\0') << c.host;
    // One extra letter must break the match, which a comparison of the common prefix alone would
    // miss.
    EXPECT_FALSE(hostNameShowsAs(c.host, shouted + "X")) << c.host;
  }
}

TEST_F(SearchTest, HostNamesEqualButForCaseShowOnce) {
  // A second host file whose name differs from A.TXT only in case; the contents "lower" and
  // "12345" tell which one was opened.
  writeHost(drive + "/a.txt", "lower");
  EXPECT_EQ(find("A.*", 0), Names{"A.TXT"});
  uint16_t h = open("a.txt");
  EXPECT_EQ(read(h, 10), "12345");  // "A.TXT" comes first in byte order
  close(h);
}

TEST(DosPatternTest, FcbMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "NOEXT", true},    {"*.*", "A.B", true},
      {"*", "A.B", false},       {"*", "AB", true},
      {"A*B.*", "AXXB.C", true},  // after '*' nothing counts
      {"A*B.*", "AX.C", true},   {"?.?", "A.B", true},
      {"?.?", "AB.B", false},    {"??.?", "A.B", true},
      {"*.", "AB", true},        {"*.", "A.B", false},
      {"*.*", ".", true},        {"*", "..", true},
      {"A.TXT", "A.TX", false},  {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesPattern(patternOf(c.pattern), c.name), c.matches)
        << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace qv::test
