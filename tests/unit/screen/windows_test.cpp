// Windows through their statements: geometry, the window memory, numbers,
// the stack, hiding, moving, borders and titles.
#include "kernel/screen/windows.h"

#include "kernel/core/errors.h"
#include "kernel/screen/text_output.h"
#include "tests/unit/screen/screen_fixture.h"

namespace qv::test {
namespace {

using WindowsTest = ScreenFixture;

TEST_F(WindowsTest, GeometryAtTheScreenEdges) {
  struct Case {
    uint8_t left, top, width, height, border;
    uint8_t right, bottom, outerLeft, outerTop, outerWidth, outerHeight;
  };
  // Inner edges are inclusive, so right is left + width - 1, as in 75 + 5 - 1 = 79. The outer size
  // adds one cell for each border line that still fits: 10 + 1 = 11 at column 0, where only the
  // right line is left, and 5 + 1 = 6 at column 79.
  const Case cases[] = {
      {0, 5, 10, 3, 1, 9, 7, 0, 4, 11, 5},      // column 0: no left border line
      {75, 5, 10, 5, 1, 79, 9, 74, 4, 6, 7},    // cut to 80 - 75, no right line
      {90, 30, 1, 0, 1, 79, 24, 77, 23, 3, 2},  // left 78, top 24, width 2, height 1
      {1, 1, 78, 23, 1, 78, 23, 0, 0, 80, 25},  // the default window
      {3, 4, 5, 6, 0, 7, 9, 3, 4, 5, 6},        // no border: outer = inner
  };
  for (const Case& c : cases) {
    WindowRecord& w = k.screen.active;
    w.left = c.left;
    w.top = c.top;
    w.width = c.width;
    w.height = c.height;
    w.border = c.border;
    computeGeometry(k);
    EXPECT_EQ((std::array<int, 6>{w.right, w.bottom, w.outerLeft, w.outerTop, w.outerWidth,
                                  w.outerHeight}),
              (std::array<int, 6>{c.right, c.bottom, c.outerLeft, c.outerTop, c.outerWidth,
                                  c.outerHeight}))
        << "window at " << int{c.left} << "," << int{c.top};
  }
}

// The default window counts too: it has number 1 and takes 80 * 25 * 2 = 4000 bytes of window
// memory. Two more make 12000, so the third OPEN_WINDOW here is the one that fails, and window 3
// stays current.
TEST_F(WindowsTest, TheFourthFullScreenBorderedWindowIsTooMany) {
  run(R"(
    push 0, 0, 80, 25
    OPEN_WINDOW
    push 0, 0, 80, 25
    OPEN_WINDOW
    push 0, 0, 80, 25
    OPEN_WINDOW
    END
  )");
  EXPECT_EQ(k.errorCode, err::kTooManyWindows);
  EXPECT_EQ(k.screen.stackCount, 3);
  EXPECT_EQ(k.screen.heapUsed, 12000);
  EXPECT_EQ(k.screen.current, 3);
}

// Plain windows of 2 by 1 need 4 bytes each, so 19 of them and the default window take 4000 + 19 *
// 4 = 4076 bytes. The limit met here is therefore the count, not the memory, and the twentieth
// open is refused.
TEST_F(WindowsTest, TwentyWindowsAreTheLimit) {
  std::string program;
  for (int i = 0; i < 20; ++i) program += "push 1, 1, 2, 1\nOPEN_WINDOW_PLAIN\n";
  run(program + "END\n");
  EXPECT_EQ(k.errorCode, err::kTooManyWindows);
  EXPECT_EQ(k.screen.stackCount, 20);
}

TEST_F(WindowsTest, ClosedNumbersAreReusedAndTheWindowBelowBecomesCurrent) {
  run(R"(
    push 10, 5, 20, 5
    OPEN_WINDOW
    push 12, 7, 20, 5
    OPEN_WINDOW
    push 2
    CLOSE_WINDOW
    push 30, 3, 10, 3
    OPEN_WINDOW
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  // The new window took the freed number 2, not 4, and lies above window 3.
  EXPECT_EQ(k.screen.current, 2);
  run(R"(
    push 2
    CLOSE_WINDOW
    END
  )");
  EXPECT_EQ(k.screen.current, 3);  // closing the current window: the one below it
  // The default window can be closed like the others, and 7 names no window. That leaves window 3
  // alone on the stack, so the last request must change nothing.
  run(R"(
    push 1
    CLOSE_WINDOW
    push 7
    CLOSE_WINDOW
    push 3
    CLOSE_WINDOW
    END
  )");
  EXPECT_EQ(k.screen.current, 3);  // the last window is never closed
  EXPECT_EQ(k.screen.stackCount, 1);
}

TEST_F(WindowsTest, OverlappedContentsComeBackWhenSelectedAndClosed) {
  run(R"(
    push 10, 5, 20, 5
    OPEN_WINDOW
    push "below"
    PRINT_ITEM
    push 12, 6, 20, 5
    OPEN_WINDOW_PLAIN
    push "above"
    PRINT_ITEM
    END
  )");
  EXPECT_EQ(row(6).substr(12, 5), "above");
  // Window 2 spans columns 10 to 29 and rows 5 to 9, window 3 columns 12 to 31 and rows 6 to 10.
  // Selecting 2 covers "above", which window 3 must still hold when 2 is closed.
  run("push 2\nSELECT_WINDOW\nEND\n");
  EXPECT_EQ(row(5).substr(10, 5), "below");
  EXPECT_EQ(charAt(29, 6), ' ');  // window 2's interior covers window 3 now
  run("push 2\nCLOSE_WINDOW\nEND\n");
  EXPECT_EQ(row(6).substr(12, 5), "above");
  EXPECT_EQ(charAt(9, 5), ' ');  // the default window's interior shows through
  EXPECT_EQ(k.screen.current, 3);
}

TEST_F(WindowsTest, HiddenCurrentWindowIsShownAgainByOutput) {
  run(R"(
    push 10, 5, 20, 5
    OPEN_WINDOW
    push "kept"
    PRINT_ITEM
    push 1, 2
    SHOW_WINDOW
    END
  )");
  EXPECT_EQ(row(5).substr(10, 4), "    ");
  EXPECT_EQ(k.screen.windows[2].hidden, 1);
  // Hiding a window does not make another one current, so the next output still goes to window 2
  // and continues at its old cursor.
  EXPECT_EQ(k.screen.current, 2);
  run("push \"!\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(row(5).substr(10, 5), "kept!");
  EXPECT_EQ(k.screen.windows[2].hidden, 0);
}

// The border set is an attribute and six characters: top left, top right, bottom right, bottom
// left, horizontal, vertical. In a title, 0x03 makes the next byte the attribute of the text after
// it, so "Top" shows in 0x4E and the line goes on in 0x1F.
TEST_F(WindowsTest, TitlesWithControlCodesAndTheStyleStaysForTheNextWindow) {
  run(R"(
    push 10, 5, 20, 3, "\x1F\xDA\xBF\xD9\xC0\xC4\xB3", "\x03\x4ETop", "Low"
    OPEN_WINDOW_STYLED
    push 40, 5, 10, 3
    OPEN_WINDOW
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(row(4).substr(9, 22),
            "\xDATop\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xBF");
  EXPECT_EQ(attrAt(10, 4), 0x4E);
  EXPECT_EQ(attrAt(13, 4), 0x1F);
  EXPECT_EQ(row(8).substr(9, 5), "\xC0Low\xC4");
  EXPECT_EQ(attrAt(11, 8), 0x1F);
  EXPECT_EQ(row(4).substr(39, 5), "\xDATop\xC4");  // 0xE6 after 0xE5: same style
  EXPECT_EQ(charAt(39, 5), 0xB3);
}

// Two characters do not make the seven of a full set. The default window joins the stack only when
// an open succeeds, so the count is still 0 here.
TEST_F(WindowsTest, BorderSetOfAWrongLengthIsInvalid) {
  run(R"(
    push 10, 5, 20, 3, "\x1F\xDA", "", ""
    OPEN_WINDOW_STYLED
    END
  )");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  EXPECT_EQ(k.screen.stackCount, 0);
}

TEST_F(WindowsTest, MoveRules) {
  run(R"(
    push 10, 5, 10, 3
    OPEN_WINDOW
    push "mv"
    PRINT_ITEM
    push 2, 0, 3
    MOVE_WINDOW
    END
  )");
  const WindowRecord& w = k.screen.windows[2].record;
  EXPECT_EQ(k.screen.active.left, 1);  // bordered window to column 0: inner at 1
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(row(3).substr(0, 4), "\xBAmv ");
  EXPECT_EQ(k.screen.active.cursorX, 3);  // the cursor moved with the window
  // The position is cut until the whole frame fits, which puts the inner area at columns 69 to 78
  // and rows 21 to 23. Row 22 is its middle row.
  run("push 2, 79, 99\nMOVE_WINDOW\nEND\n");
  EXPECT_EQ(k.screen.active.right, 78);  // the right border on column 79
  EXPECT_EQ(k.screen.active.bottom, 23);
  EXPECT_EQ(charAt(79, 22), 0xBA);
  // Opened at column 0, this window has no left border line, unlike window 2, which was moved
  // there and pushed in to column 1.
  run(R"(
    push 0, 0, 10, 3
    OPEN_WINDOW
    push 3, 20, 10
    MOVE_WINDOW
    END
  )");
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);  // touches the screen edge
  EXPECT_EQ(k.screen.active.left, 0);
}

TEST_F(WindowsTest, BorderFlagChangeRebuildsTheWindowEmpty) {
  run(R"(
    push 10, 5, 10, 3
    OPEN_WINDOW
    push "text"
    PRINT_ITEM
    push 1
    SET_BORDER_FLAG
    END
  )");
  EXPECT_EQ(row(5).substr(10, 4), "text");  // same flag: nothing happens
  run("push 0\nSET_BORDER_FLAG\nEND\n");
  EXPECT_EQ(row(5).substr(9, 6), "      ");  // border gone, interior empty
  // The default window's 4000 bytes, plus 10 * 3 cells of two bytes. With its border the window
  // took 12 * 5 cells.
  EXPECT_EQ(k.screen.heapUsed, 4000 + 30 * 2);
  // A new size also means new memory: 5 * 2 = 10 cells replace the 30, and output starts again at
  // the top left.
  run("push 20, 10, 5, 2\nMOVE_CURRENT_WINDOW\npush \"ab\"\nPRINT_ITEM\nEND\n");
  EXPECT_EQ(row(10).substr(20, 2), "ab");
  EXPECT_EQ(charAt(10, 5), ' ');
  EXPECT_EQ(k.screen.heapUsed, 4000 + 10 * 2);
}

// The window is rebuilt while the display shows the user's screen. Neither those cells nor the old
// text may end up in its new memory.
TEST_F(WindowsTest, ResizingWhileTheKernelScreenIsHiddenKeepsTheNewWindowEmpty) {
  run(R"(
    push 10, 5, 10, 3
    OPEN_WINDOW
    push "old"
    PRINT_ITEM
    HIDE_KERNEL_SCREEN
    push 30, 10, 6, 2
    MOVE_CURRENT_WINDOW
    SHOW_KERNEL_SCREEN
    END
  )");
  EXPECT_EQ(row(10).substr(29, 8), "\xBA      \xBA");
  EXPECT_EQ(row(9).substr(29, 8), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(charAt(10, 5), ' ');
}

TEST_F(WindowsTest, ChangingTheBorderStyleRedrawsOnlyTheBorder) {
  run(R"(
    push 10, 5, 10, 3
    OPEN_WINDOW
    push "in"
    PRINT_ITEM
    push "", "T", ""
    SET_BORDER_STYLE
    END
  )");
  EXPECT_EQ(row(4).substr(9, 3), "\xC9T\xCD");
  EXPECT_EQ(row(5).substr(10, 2), "in");
}

TEST_F(WindowsTest, HidingAndShowingTheKernelScreen) {
  const std::string user = "user screen";
  for (size_t i = 0; i < user.size(); ++i)
    machine.memory().write8(machine.visibleCells() + (2 * 80 + 40) * 2 + i * 2, user[i]);
  // The capture must follow the writes above, since HIDE_KERNEL_SCREEN puts back what was
  // captured. With two bytes a cell, the text starts at offset (2 * 80 + 40) * 2 = 400.
  captureUserDisplay(k);
  run("push \"kernel\"\nPRINT_ITEM\nHIDE_KERNEL_SCREEN\nEND\n");
  EXPECT_EQ(row(2).substr(40), user);
  EXPECT_EQ(charAt(0, 0), ' ');
  EXPECT_EQ(k.screen.kernelScreenShown, 0);
  run("SHOW_KERNEL_SCREEN\nEND\n");
  EXPECT_EQ(row(1).substr(0, 7), "\xBAkernel");
}

}  // namespace
}  // namespace qv::test
