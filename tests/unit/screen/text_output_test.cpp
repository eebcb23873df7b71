// putText and its control codes, the cursor, scrolling and the cursor shape.
#include "kernel/screen/text_output.h"

#include "kernel/platform/bios_data.h"
#include "kernel/screen/display.h"
#include "tests/unit/screen/screen_fixture.h"

namespace qv::test {
namespace {

// Sends text and control codes to putText and checks cells, attributes and cursor. Output goes to
// the active window, and the first output opens the bordered default window, whose text area
// starts at column 1, row 1; window() opens a borderless one instead, so that positions are easy
// to count. Codes that take operands keep their state in the kernel, so a sequence can be
// continued by a later call.
class TextOutputTest : public ScreenFixture {
 protected:
  const WindowRecord& w() const { return k.screen.active; }
  // Opens a window without border at (left, top) of width x height.
  void window(uint8_t left, uint8_t top, uint8_t width, uint8_t height) {
    showKernelScreen(k);
    k.screen.active.left = left;
    k.screen.active.top = top;
    k.screen.active.width = width;
    k.screen.active.height = height;
    k.screen.active.border = 0;
    // openWindow takes its geometry from the active record, which must be filled in first. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(openWindow(k));
  }
  uint16_t displayCursor() const {
    return machine.memory().read16(bda::kSegment, bda::kCursorPos);  // (row << 8) | column
  }
};

TEST_F(TextOutputTest, FirstOutputOpensTheDefaultWindowWithItsBorder) {
  putText(k, "Hi");
  EXPECT_EQ(k.screen.current, 1);
  EXPECT_EQ(row(0), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(row(1), "\xBAHi" + std::string(76, ' ') + "\xBA");
  EXPECT_EQ(row(24), "\xC8" + std::string(78, '\xCD') + "\xBC");
  // Row 1, column 3, right after "Hi" in columns 1 and 2.
  EXPECT_EQ(displayCursor(), 0x0103);
  EXPECT_EQ(k.screen.kernelScreenShown, 1);
}

TEST_F(TextOutputTest, RelativePositioningIsCutAtTheWindowEdges) {
  window(10, 3, 20, 5);
  // Code 0x0E takes a column and a row offset from the window's top left: 10 + 5 and 3 + 2. Code
  // 0x0F, used below, takes only a column.
  putText(k, "\x0E\x05\x02X");
  EXPECT_EQ(charAt(15, 5), 'X');
  putText(k, "\x0E\xFF\xFF");
  EXPECT_EQ(w().cursorX, w().right);
  EXPECT_EQ(w().cursorY, w().bottom);
  putText(k, "\x0F\x03");
  EXPECT_EQ(w().cursorX, 13);
}

TEST_F(TextOutputTest, ControlSequenceMaySpanTwoCalls) {
  // Code 0x03 waits for its attribute byte in the next call; 0x0E gets its two operands from two
  // further calls.
  putText(k, "\x03");
  putText(k,
          "\x1E"
          "A\x0E");
  putText(k, "\x02");
  putText(k,
          "\x01"
          "B");
  EXPECT_EQ(charAt(1, 1), 'A');
  EXPECT_EQ(attrAt(1, 1), 0x1E);
  EXPECT_EQ(charAt(3, 2), 'B');  // window (1, 1): column 1 + 2, row 1 + 1
}

TEST_F(TextOutputTest, WithoutScrollingTheLastRowIsRewritten) {
  window(0, 0, 10, 2);
  putText(k, "\x05");
  // The explicit length is needed: as a plain C string a zero byte would be an empty text and the
  // flag would never arrive.
  putText(k, std::string_view("\x00", 1));  // scroll off: flag 0
  // The second line end finds the cursor in the last row and stays there, so "six" replaces "two".
  putText(k, "one\r\ntwo\r\nsix");
  EXPECT_EQ(row(0).substr(0, 3), "one");
  EXPECT_EQ(row(1).substr(0, 3), "six");
  putText(k, "\x05\x01\r\nnew");
  EXPECT_EQ(row(0).substr(0, 3), "six");
  EXPECT_EQ(row(1).substr(0, 3), "new");
}

TEST_F(TextOutputTest, RawOutputShowsControlCodesAsGlyphs) {
  putText(k, "ab");
  k.interp.rawOutput = 1;
  putText(k, "\x0C\r\n");
  EXPECT_EQ(row(1).substr(0, 6),
            "\xBA"
            "ab\x0C\r\n");
  // Five glyphs from column 1: the form feed, carriage return and line feed each take a cell.
  EXPECT_EQ(w().cursorX, 6);
}

TEST_F(TextOutputTest, TabStopsAreScreenColumns) {
  putText(k, "\t");
  // Stops are multiples of 8 on the screen; counted from the window's left edge it would be 9.
  EXPECT_EQ(w().cursorX, 8);  // from column 1 of the default window
  // Offset 0x47 is 71, so column 72. The next stop, 80, lies past the right column 78, and the tab
  // goes to the next row.
  putText(k, "\x0F\x47\t");   // column 72
  EXPECT_EQ(w().cursorX, 1);
  EXPECT_EQ(w().cursorY, 2);
}

TEST_F(TextOutputTest, BackspaceAtTheTopLeftScrollsDownAndBlanksTheRightEnd) {
  window(0, 0, 10, 3);
  putText(k, "abc\r\nsecond");
  // Code 0x01 sends the cursor to the top left. Backspace has no cell before it there, so the rows
  // move down one and the cursor lands at the right end of the new blank row.
  putText(k, "\x01\x08");
  EXPECT_EQ(w().cursorX, 9);
  EXPECT_EQ(w().cursorY, 0);
  EXPECT_EQ(row(0).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(row(1).substr(0, 10), "abc       ");
  EXPECT_EQ(row(2).substr(0, 6), "second");
}

TEST_F(TextOutputTest, ClearToEndOfLineAndClearWindow) {
  window(2, 2, 6, 2);
  // After the text, 0x01 goes home, each 0x1A steps one cell right and 0x02 clears from there to
  // the end of the line, using the current attribute 0x70.
  putText(k,
          "\x03\x70"
          "abcdef\x01"
          "\x1A\x1A\x02");
  EXPECT_EQ(row(2).substr(2, 6), "ab    ");
  EXPECT_EQ(attrAt(7, 2), 0x70);
  putText(k, "\x0C");
  EXPECT_EQ(row(2).substr(2, 6), "      ");
  EXPECT_EQ(attrAt(2, 3), 0x70);
  EXPECT_EQ(w().cursorX, 2);
}

TEST_F(TextOutputTest, ZeroLengthShowsTheKernelScreenButLeavesTheCursor) {
  putText(k, std::string_view());
  EXPECT_EQ(k.screen.kernelScreenShown, 1);
  putText(k, "x");
  k.screen.active.cursorX = 30;
  // A null pointer is accepted with length 0. The display cursor stays at row 1, column 2,
  // although the window's cursorX was changed to 30.
  putText(k, static_cast<const uint8_t*>(nullptr), 0);
  EXPECT_EQ(displayCursor(), 0x0102);
}

TEST_F(TextOutputTest, LiteralByteAndBellWriteNothingElse) {
  // The zero byte makes the next byte, 0x0C, a glyph instead of a clear; 0x07 takes no cell. The
  // length is given because the text starts with a zero.
  putText(k, std::string_view("\x00\x0C\x07z", 4));
  EXPECT_EQ(row(1).substr(0, 3), "\xBA\x0Cz");
}

TEST_F(TextOutputTest, CellOperationsKeepTheCursor) {
  putText(k, "abcdef\x0F\x01");
  putCharInPlace(k, 'Z');
  // Clears columns 2 and 3, the Z among them. Had writing the Z moved the cursor, it would still
  // be on the screen.
  clearCells(k, 2);
  EXPECT_EQ(row(1).substr(0, 7),
            "\xBA"
            "a  def");
  clearCells(k, 0);
  EXPECT_EQ(w().cursorX, 2);
  k.screen.active.cursorX = 77;
  // From column 77 only 77 and 78 are cleared; column 79 is the border.
  clearCells(k, 50);  // stops at the right column
  EXPECT_EQ(charAt(79, 1), 0xBA);
}

TEST_F(TextOutputTest, RetraceWaitStillWritesEveryCell) {
  k.screen.retraceWait = 1;
  putText(k, "slow");
  EXPECT_EQ(row(1).substr(0, 5), "\xBAslow");
}

TEST_F(TextOutputTest, UserCellsAreCutAtTheLastCellOfTheScreen) {
  const std::string chars(10, 'Q');
  const std::string attrs = "\x1F\x2F";
  writeUserCells(k, 75, 24, reinterpret_cast<const uint8_t*>(chars.data()), 10,
                 reinterpret_cast<const uint8_t*>(attrs.data()), 2);
  // From column 75 only five of the ten cells fit into the last row.
  EXPECT_EQ(row(24), std::string(75, ' ') + "QQQQQ");  // shown at once: kernel screen hidden
  EXPECT_EQ(attrAt(75, 24), 0x1F);
  EXPECT_EQ(attrAt(76, 24), 0x2F);
  EXPECT_EQ(attrAt(77, 24), 0x07);
  uint8_t c[10] = {}, a[10] = {};
  // Columns 78 and 79 are left, and the return value is the number of cells read.
  EXPECT_EQ(readUserCells(k, 78, 24, 10, c, a), 2);
  EXPECT_EQ(c[0], 'Q');
  EXPECT_EQ(a[1], 0x07);
}

class MonochromeTest : public ScreenFixture {
 protected:
  // The display type is a constructor argument because the base class builds the machine with it.
  MonochromeTest() : ScreenFixture(true) {}
};

TEST_F(MonochromeTest, CursorShapeCodesAndTheConversion) {
  // Code 0x06 converts colour scan lines to the taller monochrome cell, 6 and 7 becoming 12 and
  // 13, as setCursorShape does with 4 and 7 below. Code 0x04 takes its operands unchanged.
  putText(k, "\x06\x06\x07");
  EXPECT_EQ(k.screen.active.cursorStart, 12);
  EXPECT_EQ(k.screen.active.cursorEnd, 13);
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorShape), 0x0C0D);
  putText(k, "\x04\x06\x07");
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorShape), 0x0607);
  setCursorShape(k, 4, 7);
  EXPECT_EQ(k.screen.active.cursorStart, 8);
  EXPECT_EQ(k.screen.active.cursorEnd, 13);
  EXPECT_EQ(k.screen.displaySegment, 0xB000);
  EXPECT_EQ(charAt(0, 0), 0xC9);  // the default window on the monochrome display
}

}  // namespace
}  // namespace qv::test
