// The console and printer statements through their opcodes.
#include "kernel/core/errors.h"
#include "kernel/platform/bios_data.h"
#include "kernel/screen/printer.h"
#include "tests/unit/screen/screen_fixture.h"

namespace qv::test {
namespace {

using ConsoleTest = ScreenFixture;

// Assembles short programs, runs them on the fixture's kernel and reads the effect from the
// display cells, the recorded printer bytes, the error code or the screen state. Windows and user
// screen contents outlive a run, so a later run in the same test builds on the earlier one. In the
// default window column 0 holds the border, and text starts at column 1.
TEST_F(ConsoleTest, PrintItemsAddNoBlanks) {
  run(R"(
    push -5
    PRINT_ITEM
    push 3.5
    PRINT_ITEM
    push "A"
    PRINT_ITEM
    push "12"
    PRINT_ITEM
    END
  )");
  EXPECT_EQ(row(1).substr(1, 8), "-53.5A12");
}

TEST_F(ConsoleTest, RawModeShowsTheCommaTabButEndOfLineStillMovesOn) {
  run(R"(
    RAW_OUTPUT_ON
    push "a"
    PRINT_ITEM
    PRINT_COMMA
    push "\x0C"
    PRINT_ITEM
    PRINT_END_OF_LINE
    push "b"
    PRINT_ITEM
    RAW_OUTPUT_OFF
    PRINT_COMMA
    push "c"
    PRINT_ITEM
    CLEAR_WINDOW
    push "d"
    PRINT_ITEM
    END
  )");
  EXPECT_EQ(k.interp.rawOutput, 0);  // stopping the program clears it anyway
  // The literal is split because a hex escape takes in each hex digit that follows: "\xBAd" would
  // be a single escape. The clear wiped everything before the d; the next test looks at those
  // cells.
  EXPECT_EQ(row(1),
            "\xBA"
            "d" +
                std::string(77, ' ') + "\xBA");
  EXPECT_EQ(k.screen.active.cursorX, 2);
}

TEST_F(ConsoleTest, RawModeGlyphsBeforeTheClear) {
  run("RAW_OUTPUT_ON\npush \"a\"\nPRINT_ITEM\nPRINT_COMMA\nPRINT_END_OF_LINE\n"
      "push \"b\"\nPRINT_ITEM\nRAW_OUTPUT_OFF\nPRINT_COMMA\npush \"c\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(row(1).substr(0, 3),
            "\xBA"
            "a\t");
  // With raw output off the comma moves to the next multiple of 8: b is in column 1, blanks fill 2
  // to 7 and c lands in column 8.
  EXPECT_EQ(row(2).substr(0, 9),
            "\xBA"
            "b      c");
}

TEST_F(ConsoleTest, PrinterLineBreakAtTheWidth) {
  run("PRINTER_ON\npush \"" + std::string(85, 'x') + "\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(host.printed, std::string(80, 'x') + "\r\n" + std::string(5, 'x'));
  EXPECT_EQ(k.screen.printer.column, 5);
  EXPECT_EQ(row(1), "");                 // nothing went to the screen, not even the default window
  EXPECT_EQ(k.interp.printerOutput, 0);  // cleared when the program stopped
}

TEST_F(ConsoleTest, PrinterWidthZeroAndTheColumnRules) {
  run("push 0\nPRINTER_WIDTH\nPRINTER_ON\npush \"" + std::string(90, 'y') +
      "\\n12\\r3\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(host.printed, std::string(90, 'y') + "\n12\r3");
  // The carriage return sets the column back to 0, so only the 3 after it counts. Width 0 lets the
  // 90 characters pass without a break.
  EXPECT_EQ(k.screen.printer.column, 1);
}

TEST_F(ConsoleTest, PrintCommaToThePrinterAtColumn78) {
  const std::string x70(70, 'x');
  run("PRINTER_ON\npush \"" + x70 + "abcdefgh\"\nPRINT_ITEM\nPRINT_COMMA\npush \"z\"\n" +
      "PRINT_ITEM\nPRINT_COMMA\nEND\n");
  // From column 78 the comma pads two blanks to the stop at 80, which is the width, so the line
  // ends there. After z it pads seven blanks, from column 1 to 8.
  EXPECT_EQ(host.printed, x70 + "abcdefgh  \r\nz       ");
  host.printed.clear();
  // At or past the width the comma only ends the line.
  run("push 0\nPRINTER_WIDTH\nPRINTER_ON\npush \"" + std::string(80, 'y') +
      "\"\nPRINT_ITEM\npush 80\nPRINTER_WIDTH\nPRINT_COMMA\nPRINTER_OFF\npush \"s\"\n" +
      "PRINT_ITEM\nEND\n");
  // Width 0 let the text reach column 80 without a break, so the one line end here comes from the
  // comma.
  EXPECT_EQ(host.printed, std::string(80, 'y') + "\r\n");
  EXPECT_EQ(charAt(1, 1), 's');
}

TEST_F(ConsoleTest, PrinterTimeOutMidText) {
  // The host compares this with the number of bytes already printed: a and b pass, c times out.
  // With 0, as set below, even the first byte fails.
  host.printerFailsAt = 2;
  run("PRINTER_ON\npush \"abcde\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(k.errorCode, err::kPrinterError);
  EXPECT_EQ(host.printed, "ab");
  EXPECT_EQ(k.screen.printer.column, 3);  // the byte that timed out was counted
  host.printed.clear();
  host.printerFailsAt = 0;
  run("PRINTER_ON\nPRINT_END_OF_LINE\nEND\n");
  EXPECT_EQ(k.errorCode, err::kPrinterError);
}

TEST_F(ConsoleTest, BorderCursorAndBack) {
  run(R"(
    push 10, 5, 10, 3
    OPEN_WINDOW
    push "in"
    PRINT_ITEM
    push 1, 2
    BORDER_CURSOR
    push "Low"
    PRINT_ITEM
    CURSOR_BACK
    push "!"
    PRINT_ITEM
    END
  )");
  // The window covers columns 10 to 19 and rows 5 to 7, so its bottom border is row 8 with the
  // corner in column 9. Offset 2 puts "Low" at column 12.
  EXPECT_EQ(row(8).substr(9, 7), "\xC8\xCD\xCDLow\xCD");
  // CURSOR_BACK returns to the place left by "in", column 12 of row 5.
  EXPECT_EQ(row(5).substr(10, 3), "in!");
}

TEST_F(ConsoleTest, BorderCursorErrors) {
  run("push 10, 5, 10, 3\nOPEN_WINDOW_PLAIN\npush 0, 0\nBORDER_CURSOR\nEND\n");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  // Side 2 is refused, but only after offset 3 has moved the cursor to column 10 + 3 = 13. The
  // window stays open for the next run.
  run("push 10, 20, 10, 5\nOPEN_WINDOW\npush 2, 3\nBORDER_CURSOR\nEND\n");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  EXPECT_EQ(k.screen.active.cursorX, 13);  // the column had already changed
  run("push 1, 0\nBORDER_CURSOR\npush \"E\"\nPRINT_ITEM\nEND\n");
  // Rows 20 to 24 are the window's own, so its border would be row 25, off the screen.
  EXPECT_EQ(charAt(10, 24), 'E');  // bottom row 24: the window's last row
}

TEST_F(ConsoleTest, UserScreenWriteReadAndCursor) {
  run(R"(
    .var C 0
    .var A 1
    push "hello", "\x1F\x2F", 3, 2
    WRITE_USER_SCREEN
    push 40, 12
    USER_SCREEN_CURSOR
    push C, A, 3, 2, 6
    READ_USER_SCREEN
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(row(2), "   hello");  // kernel screen hidden: shown at once
  EXPECT_EQ(attrAt(3, 2), 0x1F);
  EXPECT_EQ(attrAt(4, 2), 0x2F);
  EXPECT_EQ(attrAt(5, 2), 0x07);
  // The cursor word holds the row in the high byte and the column in the low one: 0x0C is 12, 0x28
  // is 40.
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorPos), 0x0C28);
  EXPECT_EQ(textOf(0), "hello ");
  // Two attributes were given for five characters; the cells after them read 07.
  EXPECT_EQ(textOf(1), "\x1F\x2F\x07\x07\x07\x07");
}

TEST_F(ConsoleTest, UserScreenChangesUnderTheKernelScreenAppearWhenComposed) {
  run(R"(
    push "x"
    PRINT_ITEM
    push "under", "", 1, 1
    WRITE_USER_SCREEN
    push 50, 12
    USER_SCREEN_CURSOR
    END
  )");
  EXPECT_EQ(row(1).substr(0, 3), "\xBAx ");
  // Row 1, column 2: the kernel's cursor after the x, not the user's at 50, 12.
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorPos), 0x0102);  // unchanged
  run("HIDE_KERNEL_SCREEN\nEND\n");
  EXPECT_EQ(row(1), " under");
}

TEST_F(ConsoleTest, ReadingPastTheLastCellIsCut) {
  run(R"(
    .var C 0
    .var A 1
    push C, A, 99, 99, 5000
    READ_USER_SCREEN
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  // Column and row 99 are cut to 79 and 24, which leaves one cell of the 5000.
  EXPECT_EQ(textOf(0).size(), 1u);  // only the cell at column 79, row 24
}

}  // namespace
}  // namespace qv::test
