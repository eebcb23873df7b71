// Label: threads
#include <gtest/gtest.h>

#include "kernel/resident/startup.h"
#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// Splits the banner at its CR LF pairs and checks the tab-indented rows column by column, for
// three hot key names of different length.
TEST(StartUp, BannerIsTheBoxInCodePage437AndNamesTheHotKey) {
  // The notice field is 60 characters wide. The long sentence with "keypad 5" fills it exactly and
  // with "F12" needs five blanks of padding, but "Shift+F12" would make it 61, so the short
  // sentence is expected there.
  const struct {
    std::string_view hotKey, notice;
  } cases[] = {
      {"", "Resident BASIC run-time system. Press keypad 5 to pop it up."},
      {"F12", "Resident BASIC run-time system. Press F12 to pop it up.     "},
      {"Shift+F12", "Press Shift+F12 to pop it up.                               "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hotKey);
    const std::string b = bannerText(c.hotKey);
    ASSERT_EQ(b.substr(0, 2), "\n\t");
    // Starts after the leading line feed, so that row 0 begins with its tab like the others.
    size_t lineStart = 1;
    std::vector<std::string> lines;
    while (lineStart < b.size()) {
      size_t end = b.find("\r\n", lineStart);
      lines.push_back(b.substr(lineStart, end - lineStart));
      lineStart = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    // The empty sixth entry means that the text ends with a blank line after the box.
    EXPECT_EQ(lines[5], "");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i][0], '\t') << i;
    // The 1 is the tab. The top row is 64 columns wide and the rows below it 66, because the
    // second outline behind the box sticks out two columns to the right.
    EXPECT_EQ(lines[0].size(), 1u + 64);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lines[i].size(), 1u + 66) << i;
    EXPECT_EQ(lines[1].substr(1, 40), "\xB3 Quorvale Run-Time Kernel Version 3.01 ");
    // Index 64 is the front box's right edge, where the second outline branches off and turns
    // down.
    EXPECT_EQ(lines[1].substr(64), "\xC3\xC4\xBF");
    EXPECT_EQ(lines[2].substr(1, 62), "\xB3 " + std::string(c.notice));
    EXPECT_EQ(lines[2].substr(63), " \xB3 \xB3");
    EXPECT_EQ(lines[4].substr(1, 4), "   \xC0");
  }
}

TEST(StartUp, PrintsBannerAndMemoryLineAndGoesResident) {
  Outcome o = runScenario({});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Quorvale Run-Time Kernel Version 3.01"), std::string::npos);
  // 80K is five pages of 16K: three for the program area and two for the screen area.
  EXPECT_NE(o.out.find("\n80K of Expanded Memory Allocated\n"), std::string::npos) << o.out;
  // The foreground's prompt follows: the kernel went resident.
  EXPECT_NE(o.dump.find("C:\\>"), std::string::npos) << o.dump;
}

TEST(StartUp, NoExpandedMemoryGivesNoMemoryLine) {
  Scenario s;
  s.ems = false;
  Outcome o = runScenario(s);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find("Expanded Memory"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Version 3.01"), std::string::npos);
}

TEST(StartUp, OnlyPagesObtainedFromExpandedMemoryAreCounted) {
  Scenario s;
  // After the program area's three pages one is left, too few for the screen area, so only 3 * 16K
  // = 48K is reported.
  s.emsPages = 4;  // the program area's three, not the screen area's two
  Outcome o = runScenario(s);
  EXPECT_NE(o.out.find("\n48K of Expanded Memory Allocated\n"), std::string::npos) << o.out;
  ASSERT_TRUE(o.kernel);
  EXPECT_EQ(o.kernel->resident.screenHandle, 0);
  EXPECT_NE(o.kernel->screen.areaSegment, o.kernel->resident.pageFrame);
  EXPECT_EQ(o.kernel->programSegment, o.kernel->resident.pageFrame);
  // The kernel still pops up over the foreground and down again.
  s.keys = "{HotKey}{Wait:8}{HotKey}";
  o = runScenario(s);
  EXPECT_FALSE(showsKernelWindow(o.cells)) << o.dump;
}

TEST(StartUp, CommandTailNamesTheProgramToRun) {
  struct Case {
    const char* tail;
    const char* command;  // "" when the tail sets nothing
  };
  // One leading blank is needed and skipped, and the name ends at the next blank or slash. A
  // second blank or a slash right after the first therefore gives an empty name, yet still turns
  // the automatic run on.
  const Case cases[] = {
      {" calc", "r   calc"},
      {" calc/x", "r   calc"},
      {" calc more", "r   calc"},
      {"  calc", "r   "},
      {" /x", "r   "},
      {"", ""},
      {" ", ""},
      {"calc", ""},
  };
  for (const Case& c : cases) {
    Memory mem;
    Kernel k(mem);
    const uint16_t psp = 0x0300;
    k.dataSegment = 0x0320;
    // No start-up code runs here, so the test itself builds what is read: the PSP's segment in the
    // data segment, the tail's length at PSP offset 80h and its text from 81h.
    mem.write16(k.dataSegment, dseg::kPsp, psp);
    const std::string tail = c.tail;
    mem.write8(psp, 0x80, static_cast<uint8_t>(tail.size()));
    mem.copyIn(Memory::linear(psp, 0x81), tail.data(), tail.size());
    examineCommandTail(k);
    if (*c.command == 0) {
      EXPECT_EQ(k.config.autoRun, 0) << c.tail;
      EXPECT_EQ(k.config.command(), "r     ") << c.tail;
    } else {
      EXPECT_EQ(k.config.autoRun, 1) << c.tail;
      EXPECT_EQ(k.config.command(), c.command) << c.tail;
    }
  }
}

TEST(StartUp, SecondStartIsRefusedWhileTheFirstStaysResident) {
  for (const char* command : {"QVRT", "QVRTS"}) {
    Scenario s;
    s.keys = std::string(command) + "{Enter}{HotKey}";
    Outcome o = runScenario(s);
    EXPECT_EQ(o.status, 0) << command;
    // The inner search finds the first kernel's banner and the outer one starts just past it, so a
    // match proves that the second start printed its own.
    const size_t second = o.out.find("Version 3.01", o.out.find("Version 3.01") + 1);
    ASSERT_NE(second, std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Quorvale already installed, press hot key to activate\n", second),
              std::string::npos)
        << o.out;
    // The first kernel still answers the hot key: its prompt is on the screen.
    EXPECT_NE(o.dump.find("- "), std::string::npos) << o.dump;
  }
}

}  // namespace
}  // namespace qv::resident_test
