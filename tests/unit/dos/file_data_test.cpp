// Block reads and writes, and variable images saved and loaded through the
// real opcodes on a temporary drive.
#include <algorithm>
#include <cstring>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

using FileData = ServicesTest;

// The reads share one handle, so their order matters: each one leaves the position from which a
// read at -2 goes on.
TEST_F(FileData, ReadBlockStopsAtTheEndAndGoesOnFromTheCurrentPosition) {
  writeHost("F.TXT", "0123456789abcdefghijklmnopqrst");
  run(R"(
.var H 0
.var ALL 1
.var E 2
.var HEAD 3
.var NEXTPART 4
.var NONE 5
    push H, "F.TXT", 0
    openFile
    assignStatement
    push ALL, H, 0, 100
    readBlock
    push E
    dosError
    assignStatement
    push HEAD, H, 0, 4
    readBlock
    push NEXTPART, H, -2, 3
    readBlock
    push NONE, "old"
    assignStatement
    push NONE, H, 0, 0
    readBlock
    END
)");
  // Of the 100 bytes asked for the file has only 30. The read returns those, and the short count
  // is no DOS error.
  EXPECT_EQ(text(1), "0123456789abcdefghijklmnopqrst");
  EXPECT_EQ(number(2), 0);
  EXPECT_EQ(text(3), "0123");
  // Reading HEAD took bytes 0 to 3 and left the position at 4; -2 goes on from there, so three
  // bytes give "456".
  EXPECT_EQ(text(4), "456");
  // NONE held "old" before, so the empty text shows that a read of 0 bytes still assigns.
  EXPECT_EQ(text(5), "");
}

// No openFile returned 77, so DOS answers with error 6, invalid handle. D is filled first to show
// that the failed read clears it.
TEST_F(FileData, ReadBlockOnABadHandleLeavesTheDestinationEmpty) {
  run(R"(
.var D 0
.var E 1
    push D, "old"
    assignStatement
    push D, 77, 0, 10
    readBlock
    push E
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(number(1), 6);
}

TEST_F(FileData, WriteBlockAppendsOverwritesAndCuts) {
  writeHost("F.TXT", "hello");
  run(R"(
.var H 0
    push H, "F.TXT", 2
    openFile
    assignStatement
    push " world", H, -1
    writeBlock
    push "J", H, 0
    writeBlock
    push "!", H, -2
    writeBlock
    push H
    CLOSE
    END
)");
  // Position -1 is the end of the file, so " world" is appended. "J" at 0 gives "Jello world" and
  // leaves the position at 1, where -2 then puts the "!".
  EXPECT_EQ(readHost("F.TXT"), "J!llo world");
  run(R"(
.var H 0
    push H, "F.TXT", 1
    openFile
    assignStatement
    push "", H, 4
    writeBlock
    END
)");
  // An empty string written at position 4 cuts the 11 bytes to the first 4.
  EXPECT_EQ(readHost("F.TXT"), "J!ll");
}

// Saves a string, a real, an integer and an array with two elements set. AUX and E get their first
// values after saveVariables, which keeps H, variable 4, the highest one in the image; an
// assignment to either before the save would change the slot count the tests expect.
constexpr const char* kSaveProgram = R"(
.var S 0
.var R 1
.var I 2
.var A 3
.var H 4
.var AUX 5
.var E 6
    push S, "a string"
    assignStatement
    push R, 2.5
    assignStatement
    push I, -1234
    assignStatement
    push A, 4
    DIM
    push 2
    pushElement A
    push "element two"
    assignStatement
    push 4
    pushElement A
    push 1e300
    assignStatement
    push H, "VARS.IMG", 1
    openFile
    assignStatement
    push H, 0
    saveVariables
    push AUX
    auxResult1
    assignStatement
    push E
    dosError
    assignStatement
    END
)";

// Its own variables start at 10, clear of the saved ones at 0 to 4. A successful load replaces
// them all, H included, which is why a copy of the handle waits on the stack for CLOSE. KEEP tells
// the outcome: "before" after a refusal, empty after a load.
constexpr const char* kLoadProgram = R"(
.var H 10
.var AUX 11
.var E 12
.var AFTER 13
.var KEEP 14
    push KEEP, "before"
    assignStatement
    push H, "VARS.IMG", 0
    openFile
    assignStatement
    push H, 0           ; the handle's value stays on the stack for CLOSE
    add
    push H, 0
    loadVariables
    push AUX
    auxResult1
    assignStatement
    push E
    dosError
    assignStatement
    CLOSE
    push AFTER
    dosError
    assignStatement
    END
)";

// Reads a little-endian word. The casts to uint8_t keep a byte above 0x7F from being sign-extended
// into the high half. Both `at` and `at + 1` must lie inside the string.
uint16_t word(const std::string& s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

TEST_F(FileData, SavedVariablesComeBackExactly) {
  run(kSaveProgram);
  EXPECT_EQ(number(6), 0);
  // The image is "vaRs", six words at offsets 4 to 14, the slot table from offset 16, and then the
  // used bytes of the variable area. The size checks below follow from this layout.
  const std::string image = readHost("VARS.IMG");
  ASSERT_GE(image.size(), 16u);
  EXPECT_EQ(image.substr(0, 4), "vaRs");
  const uint16_t slotBytes = word(image, 4), used = word(image, 14);
  EXPECT_EQ(slotBytes, 2 * 5) << "H, variable 4, is the highest at the save";
  EXPECT_EQ(word(image, 6), k.vars.areaBase);
  EXPECT_EQ(word(image, 8), word(image, 10)) << "saving closes the gap";
  EXPECT_EQ(word(image, 12) - word(image, 6), used);
  EXPECT_EQ(image.size(), 16u + slotBytes + used);
  EXPECT_EQ(number(5), 16 + slotBytes + used);

  run(kLoadProgram);
  EXPECT_EQ(number(12), 0);
  EXPECT_EQ(number(11), 16 + slotBytes + used);
  // Error 6 is an invalid handle: CLOSE got the copy from the stack, but the load had closed that
  // handle already.
  EXPECT_EQ(number(13), 6) << "loading closed the handle";
  EXPECT_EQ(text(0), "a string");
  EXPECT_EQ(number(1), 2.5);
  EXPECT_EQ(number(2), -1234);
  EXPECT_EQ(text(3, 2), "element two");
  EXPECT_EQ(number(3, 4), 1e300);
  EXPECT_EQ(text(14), "") << "variables not in the image are gone";
  EXPECT_EQ(checkVariableArea(k), "");
}

// The handle sits in variable 250, which the image does not count. The table still has one slot of
// 2 bytes, and its word 0 means that variable 0 has no record.
TEST_F(FileData, AnImageWithNoVariablesHasTheEmptySlotZero) {
  run(R"(
    pushVariable 250
    push "VARS.IMG", 1
    openFile
    assign
    pushVariable 250
    push 0
    saveVariables
    END
)");
  const std::string image = readHost("VARS.IMG");
  ASSERT_GE(image.size(), 18u);
  EXPECT_EQ(word(image, 4), 2);
  EXPECT_EQ(word(image, 16), 0);
}

// Loads `image` with the program variable KEEP set beforehand; returns the
// DOS error word and checks that KEEP survived.
class HostileImages : public ServicesTest {
 protected:
  // Overwrites VARS.IMG, so a caller must already hold the good image in a string. Reading
  // number(12) works because a refused load leaves the program's own variables in place.
  uint16_t loadRefused(const std::string& image) {
    writeHost("VARS.IMG", image);
    run(kLoadProgram);
    EXPECT_EQ(text(14), "before") << "the variables were replaced";
    EXPECT_EQ(checkVariableArea(k), "");
    return static_cast<uint16_t>(number(12));
  }
  std::string saved() {
    run(kSaveProgram);
    return readHost("VARS.IMG");
  }
  // The counterpart of word(): stores the low byte first and leaves the length of the image
  // unchanged.
  static void putWord(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  }
};

TEST_F(HostileImages, HeaderChecks) {
  const std::string good = saved();
  std::string magic = good;
  magic[3] = 'S';
  EXPECT_EQ(loadRefused(magic), 11);
  std::string base = good;
  putWord(base, 6, static_cast<uint16_t>(word(good, 6) + 16));
  EXPECT_EQ(loadRefused(base), 11);
  // Ten bytes end inside the 16-byte header. An image that is too short gives 13, while a complete
  // one with wrong contents gives 11.
  EXPECT_EQ(loadRefused(good.substr(0, 10)), 13);
}

TEST_F(HostileImages, BoundsAndContentsAreChecked) {
  const std::string good = saved();
  const uint16_t slotBytes = word(good, 4), areaBase = word(good, 6);
  struct Case {
    const char* what;
    std::function<void(std::string&)> mutate;
    uint16_t error;
  };
  const std::vector<Case> cases = {
      {"truncated body", [](std::string& s) { s.resize(s.size() - 5); }, 13},
      {"used bytes past the area",
       [&](std::string& s) {
         // Both words change together, so that word 12 minus the area base still equals the used
         // bytes and only the bound of the area can refuse the image.
         putWord(s, 14, 0xF000);
         putWord(s, 12, static_cast<uint16_t>(areaBase + 0xF000));
       },
       11},
      {"heap end below heap start",
       [&](std::string& s) {
         // The used bytes are lowered to match here too, which leaves the order of heap start and
         // heap end as the only contradiction.
         putWord(s, 12, static_cast<uint16_t>(word(s, 10) - 2));
         putWord(s, 14, static_cast<uint16_t>(word(s, 10) - 2 - areaBase));
       },
       11},
      {"used bytes disagree",
       [](std::string& s) { putWord(s, 14, static_cast<uint16_t>(word(s, 14) + 1)); }, 11},
      {"odd slot bytes", [](std::string& s) { putWord(s, 4, 3); }, 11},
      {"temporary slots", [](std::string& s) { putWord(s, 4, 2 * 256); }, 11},
      {"slot outside the records", [&](std::string& s) { putWord(s, 16, 0x7000); }, 11},
      {"slot inside a record",
       [&](std::string& s) { putWord(s, 16, static_cast<uint16_t>(word(s, 16) + 1)); }, 11},
      {"string past the heap",
       [&](std::string& s) {
         // Slot 0 holds the address of S's record in the variable area. Less the area base, and
         // plus header and slot table, it becomes an offset in the file: with 10 slot bytes, a
         // record at the base lies at 26. The string's length is the word at record + 1.
         const size_t record = 16 + slotBytes + (word(s, 16) - areaBase);
         putWord(s, record + 1, 0x7FFF);
       },
       11},
      {"string outside the area",
       [&](std::string& s) {
         // The same record; the word at record + 3 is the address of the string's text.
         const size_t record = 16 + slotBytes + (word(s, 16) - areaBase);
         putWord(s, record + 3, 0x0010);
       },
       11},
      {"array bound past the records",
       [&](std::string& s) {
         // Slots take 2 bytes, so 16 + 6 is the slot of variable 3, the array A. Its bound is the
         // word at record + 1.
         const size_t record = 16 + slotBytes + (word(s, 16 + 6) - areaBase);
         putWord(s, record + 1, 0x3000);
       },
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh copy, so the changes do not add up.
    std::string image = good;
    c.mutate(image);
    EXPECT_EQ(loadRefused(image), c.error);
  }
}

// Mutated images never lead to an access outside the variable area (the
// sanitizer build watches), and whatever is accepted is a sound area. The
// images lie one after another in one file; each round loads the next one.
TEST_F(HostileImages, FuzzedImagesLoadOrAreRefusedSafely) {
  const std::string good = saved();
  // The fixed seed gives the same images on every run, so a round number in a failure can be
  // reproduced.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return seed >> 8;
  };
  constexpr int kRounds = 10000;
  std::string images;
  std::vector<size_t> offsets;
  for (int round = 0; round < kRounds; ++round) {
    std::string image = good;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      const uint32_t kind = next() % 4;
      // The size is never 0 here, because a cut keeps at least one byte.
      const size_t at = next() % image.size();
      // Kind 0 sets a byte, 1 a word, 2 flips a bit and 3 cuts the image. A word that would start
      // on the last byte falls through to the cut.
      if (kind == 0)
        image[at] = static_cast<char>(next());
      else if (kind == 1 && at + 1 < image.size())
        putWord(image, at, static_cast<uint16_t>(next()));
      else if (kind == 2)
        image[at] = static_cast<char>(image[at] ^ (1 << (next() % 8)));
      else
        image.resize(std::max<size_t>(at, 1));
    }
    // Taken before the append, this is where the image starts. A cut image is followed directly by
    // the next one, so a load that runs past its end meets foreign bytes instead of the end of the
    // file.
    offsets.push_back(images.size());
    images += image;
  }
  writeHost("FUZZ.IMG", images);

  constexpr double kMarker = 987654321.0;
  std::vector<uint8_t> load = programFile(R"(
.var H 10
.var E 12
.var KEEP 14
    push KEEP, "before"
    assignStatement
    push H, "FUZZ.IMG", 0
    openFile
    assignStatement
    push H
    pushReal 987654321.0
    loadVariables
    push E
    dosError
    assignStatement
    END
)");
  uint8_t marker[8];
  std::memcpy(marker, &kMarker, 8);
  // The program is assembled once. The eight bytes of its position constant are found here and
  // overwritten in each round, which leaves the program's length unchanged.
  const auto at = std::search(load.begin(), load.end(), marker, marker + 8);
  ASSERT_NE(at, load.end());
  int accepted = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double position = static_cast<double>(offsets[round]);
    std::memcpy(&*at, &position, 8);
    // runFile also expects no run-time error: a refused image shows only in the DOS error word.
    runFile(load);
    ASSERT_EQ(checkVariableArea(k), "") << "round " << round;
    if (number(12) == 0) ++accepted;
    // Reads back whatever the image defined, so that bad lengths or addresses in an accepted image
    // lead to a real access.
    for (int n = 0; n < kFirstTemporary; ++n) {
      const auto variable = static_cast<uint8_t>(n);
      const uint16_t record = slotOf(k, variable);
      if (record == 0) continue;
      VariableValue v;
      if (*dataAt(k, record) & vflag::kArray) {
        for (int16_t i = 0; i <= 10 && readElement(k, variable, i, v); ++i)
          if (v.length) (void)textAt(k, v.address, v.length);
      } else if (readVariable(k, variable, v) && v.length) {
        (void)textAt(k, v.address, v.length);
      }
      // A read that fails may leave an error code, which the next runFile would report as its own.
      k.errorCode = 0;
    }
  }
  // If every image were refused, the checks on loaded variables would prove nothing.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace qv::test
