// The line editor through INPUT (0xA7) and directly: view arithmetic, keys,
// exit modes, the command-line mode and the waits.
#include "kernel/screen/line_editor.h"

#include "kernel/core/errors.h"
#include "kernel/platform/bios_data.h"
#include "kernel/screen/text_output.h"
#include "tests/unit/screen/screen_fixture.h"

namespace qv::test {
namespace {

// Feeds scripted keys to the line editor, mostly through an INPUT_LINE program and at the end
// through editLine itself, then checks the text, the editor state it leaves behind and the
// display. Text positions, view start and field offset count from 1 and are tied together:
// position = view start + field offset - 1.
constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxy";  // 25 characters

// Supplies the operands of INPUT_LINE in stack order: variable, newline, maximum length, width,
// keep, cursor, any-key exit. A script should end the edit itself, because the host answers a key
// wait after the last event with Ctrl+Break.
class LineEditorTest : public ScreenFixture {
 protected:
  // INPUT into variable 0 holding `initial`, after the keys of `script`.
  void input(std::string_view initial, std::string_view script, int maxLength, int width, int keep,
             int cursor, int anyKey, int newline = 0) {
    keys(script);
    // `initial` is pasted into a quoted literal of the source, so a quote inside it would end the
    // literal early.
    run(".var A 0\n"
        "push A, \"" +
        std::string(initial) +
        "\"\nassignStatement\n"
        "push A, " +
        std::to_string(newline) + ", " + std::to_string(maxLength) + ", " + std::to_string(width) +
        ", " + std::to_string(keep) + ", " + std::to_string(cursor) + ", " +
        std::to_string(anyKey) + "\nINPUT_LINE\nEND\n");
  }
  const LineEditorState& ed() const { return k.screen.editor; }
  std::string text() { return textOf(0); }
};

TEST_F(LineEditorTest, CursorBeyondTheFieldCentresTheView) {
  input(kAlphabet, "{Enter}", 40, 10, 1, 20, 0);
  EXPECT_EQ(k.errorCode, 0);
  // 17 + 4 - 1 = 20. The view starts at q, the 17th letter, and the nine letters up to y leave one
  // blank in the field of 10.
  EXPECT_EQ(ed().viewStart, 17);
  EXPECT_EQ(ed().fieldOffset, 4);
  EXPECT_EQ(ed().textPosition, 20);
  EXPECT_EQ(row(1).substr(1, 10), "qrstuvwxy ");
  EXPECT_EQ(k.screen.active.cursorX, 4);  // the window cursor stays on the editor's
  EXPECT_EQ(text(), kAlphabet);
  EXPECT_EQ(k.screen.lastExitExtended, 0);
  EXPECT_EQ(k.screen.lastExitCode, 0x0D);
}

TEST_F(LineEditorTest, BackspaceAtTheFieldsLeftEdgeOnlyScrolls) {
  // Home goes to the left edge of the view, position 17. Three backspaces there only scroll, to
  // view start 14. Right moves to position 15, and the last backspace removes the 14th letter, n.
  input(kAlphabet, "{Home}{Bksp}{Bksp}{Bksp}{Right}{Bksp}{Enter}", 40, 10, 1, 20, 0);
  EXPECT_EQ(text(), "abcdefghijklmopqrstuvwxy");  // only the n went
  EXPECT_EQ(ed().viewStart, 14);
  EXPECT_EQ(ed().fieldOffset, 1);
  // The view already starts at 1, so the third backspace has nothing left to delete or scroll.
  input("ab", "{Bksp}{Bksp}{Bksp}x{Enter}", 40, 10, 1, 3, 0);
  EXPECT_EQ(text(), "x");
}

TEST_F(LineEditorTest, EndMovesToTheEdgeThenPagesByThreeQuarters) {
  // (view start, field offset) after each End.
  const std::pair<int, int> steps[] = {{1, 10},  {8, 3},  {8, 10}, {15, 3},
                                       {15, 10}, {22, 3}, {22, 5}};
  std::string script;
  for (const auto& step : steps) {
    script += "{End}";
    // Every pass starts afresh with one more End, so each intermediate state can be seen after
    // Enter.
    input(kAlphabet, script + "{Enter}", 40, 10, 1, 1, 0);
    EXPECT_EQ(ed().viewStart, step.first) << script;
    EXPECT_EQ(ed().fieldOffset, step.second) << script;
  }
  EXPECT_EQ(ed().textPosition, 26);  // after the last character
}

TEST_F(LineEditorTest, AnyKeyExitEndsOnUnusedKeys) {
  input("x", "{F1}", 10, 5, 1, 1, 1);
  // For an extended key the exit code is the scan code, for an ordinary one the character.
  EXPECT_EQ(k.screen.lastExitExtended, 1);
  EXPECT_EQ(k.screen.lastExitCode, 0x3B);
  input("x", "{Tab}", 10, 5, 1, 1, 1);
  EXPECT_EQ(k.screen.lastExitExtended, 0);
  EXPECT_EQ(k.screen.lastExitCode, 0x09);
  input("x", "{F1}{Tab}y{Enter}", 10, 5, 1, 2, 0);  // exit mode 0: both ignored
  EXPECT_EQ(text(), "xy");
  EXPECT_EQ(k.screen.lastExitCode, 0x0D);
}

TEST_F(LineEditorTest, OverwriteAppendsAtTheEndUntilFullAndInsertShiftsRight) {
  input("abc", "XYZW{Enter}", 5, 10, 1, 2, 0);
  EXPECT_EQ(text(), "aXYZW");  // overwrote b c, then appended to the maximum
  // Written out instead of using input(), since SET_INSERT_MODE has to run before INPUT_LINE. The
  // maximum is 4, so 1 fills the text and 2 is dropped.
  keys("{Home}12{Enter}");
  run(".var A 0\npush A, \"abc\"\nassignStatement\npush 1\nSET_INSERT_MODE\n"
      "push A, 0, 4, 10, 1, 1, 0\nINPUT_LINE\nEND\n");
  EXPECT_EQ(text(), "1abc");  // insert mode: the second key found the text full
  EXPECT_EQ(ed().insertMode, 1);
  keys("{Ins}Q{Enter}");
  run(".var A 0\npush A, \"abc\"\nassignStatement\npush 1\nSET_INSERT_MODE\n"
      "push A, 0, 9, 10, 1, 1, 0\nINPUT_LINE\nEND\n");
  EXPECT_EQ(text(), "Qbc");  // Ins toggled back to overwrite
  EXPECT_EQ(ed().insertMode, 0);
}

TEST_F(LineEditorTest, DeletingKeys) {
  // With the cursor at 4, F9 deletes what lies left of it and F10 everything from it onwards. Del
  // at 7, behind the last character, changes nothing.
  const struct {
    const char* script;
    int cursor;
    const char* result;
  } cases[] = {
      {"{Del}{Enter}", 2, "acdef"}, {"{Ctrl+A}z{Enter}", 4, "z"},  {"{F9}{Enter}", 4, "def"},
      {"{F10}{Enter}", 4, "abc"},   {"{Del}{Enter}", 7, "abcdef"},
  };
  for (const auto& c : cases) {
    input("abcdef", c.script, 20, 10, 1, c.cursor, 0);
    EXPECT_EQ(text(), c.result) << c.script;
  }
}

TEST_F(LineEditorTest, WordMovement) {
  // text positions after each key, from position 1 of "abc def-ghi  x"
  input("abc def-ghi  x", "{CtrlRight}{Enter}", 20, 20, 1, 1, 0);
  EXPECT_EQ(ed().textPosition, 5);
  // The hyphen separates words too: the jumps go from 1 to 5, 9 and 14.
  input("abc def-ghi  x", "{CtrlRight}{CtrlRight}{CtrlRight}{Enter}", 20, 20, 1, 1, 0);
  EXPECT_EQ(ed().textPosition, 14);
  input("abc def-ghi  x", "{CtrlRight}{CtrlRight}{CtrlRight}{CtrlRight}{Enter}", 20, 20, 1, 1, 0);
  EXPECT_EQ(ed().textPosition, 15);  // no further word: after the last character
  input("abc def-ghi  x", "{CtrlLeft}{Enter}", 20, 20, 1, 15, 0);
  EXPECT_EQ(ed().textPosition, 14);
  // The same stops backwards: 15, 14, 9, 5, 1.
  input("abc def-ghi  x", "{CtrlLeft}{CtrlLeft}{CtrlLeft}{CtrlLeft}{Enter}", 20, 20, 1, 15, 0);
  EXPECT_EQ(ed().textPosition, 1);
  // A target outside a narrow field centres the view on it.
  input("aaaaaaaaaaaa bbb", "{CtrlRight}{Enter}", 20, 6, 1, 1, 0);
  // The first b is position 14 = 11 + 4 - 1.
  EXPECT_EQ(ed().viewStart, 11);
  EXPECT_EQ(ed().fieldOffset, 4);
}

TEST_F(LineEditorTest, FieldAtTheRightColumnIsOneCellWide) {
  keys("ab{Enter}");
  // Code 0x0F moves to column offset 0x4D, 77, from the window's left column 1: column 78, the
  // last inside the border. The width of 8 is therefore cut to 1.
  run(".var A 0\npush \"\\x0F\\x4D\"\nPRINT_ITEM\npush A, 0, 10, 8, 0, 1, 0\nINPUT_LINE\nEND\n");
  EXPECT_EQ(ed().fieldWidth, 1);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(ed().viewStart, 3);    // the cursor after the text, alone in the field
  EXPECT_EQ(charAt(79, 1), 0xBA);  // the window never wrapped into its border
  EXPECT_EQ(row(2), "\xBA" + std::string(78, ' ') + "\xBA");
}

TEST_F(LineEditorTest, BreakLeavesTheVariableUnchanged) {
  // With keep 0 the edit starts empty, so "old" afterwards shows that the variable was not
  // written.
  input("old", "new", 10, 10, 0, 1, 0);  // the script runs out: Ctrl+Break
  EXPECT_EQ(k.errorCode, err::kBreak);
  EXPECT_EQ(text(), "old");
}

TEST_F(LineEditorTest, MaximumLengthLimits) {
  // Maximum 0 ends without waiting for a key: the script is empty, and a wait would have ended in
  // a break error. The variable is still set, to an empty string.
  input("old", "", 0, 10, 1, 1, 0);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(text(), "");
  input("old", "", 65535, 10, 1, 1, 0);
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
}

TEST_F(LineEditorTest, NewlineOperandAndRawOutputOff) {
  keys("hi{Enter}");
  run(".var A 0\nRAW_OUTPUT_ON\npush A, 1, 10, 10, 0, 1, 0\nINPUT_LINE\nEND\n");
  EXPECT_EQ(k.interp.rawOutput, 0);
  EXPECT_EQ(k.screen.active.cursorY, 2);
  EXPECT_EQ(k.screen.active.cursorX, 1);
  EXPECT_EQ(row(1).substr(0, 3), "\xBAhi");
}

TEST_F(LineEditorTest, PopDownWhileWaitingResumesTheEdit) {
  int popDowns = 0;
  k.interp.popDown = [&](Kernel&) { ++popDowns; };
  k.interp.popDownRequest = 1;
  input("", "ok{Enter}", 10, 10, 0, 1, 0);
  // The request is served once, and the keys queued before it are still there for the edit.
  EXPECT_EQ(popDowns, 1);
  EXPECT_EQ(text(), "ok");
}

TEST_F(LineEditorTest, CursorShapeFollowsTheModeAndIsRestored) {
  input("", "{Enter}", 10, 10, 0, 1, 0);
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorShape), 0x0607);
  k.screen.editor.insertMode = 1;
  putText(k, "\x04\x02\x03");
  // Ten characters and the closing zero.
  uint8_t buffer[11] = {};
  keys("{Enter}");
  int shapeSeen = 0;
  // The hook runs in the middle of the edit, the only moment at which the insert shape can be
  // observed; afterwards the shape 2, 3 set by code 0x04 is back.
  k.interp.popDown = [&](Kernel&) {
    shapeSeen = machine.memory().read16(bda::kSegment, bda::kCursorShape);
  };
  k.interp.popDownRequest = 1;
  editLine(k, 1, 0, 10, 10, buffer);
  EXPECT_EQ(shapeSeen, 0x0407);
  EXPECT_EQ(machine.memory().read16(bda::kSegment, bda::kCursorShape), 0x0203);
}

// Calls editLine in exit mode 2, the command-line mode, with the keep flag set only if there is
// initial text. The mode is put back to 0 because the kernel is shared by later edits of the same
// test.
class CommandLineTest : public LineEditorTest {
 protected:
  std::string edit(std::string_view script, std::string_view initial = "") {
    keys(script);
    std::string buffer(initial);
    // Room for the maximum of 40 and a closing zero; the result is read up to the first zero.
    buffer.resize(41, '\0');
    k.screen.editor.exitMode = 2;
    editLine(k, 1, initial.empty() ? 0 : 1, 40, 40, reinterpret_cast<uint8_t*>(buffer.data()));
    k.screen.editor.exitMode = 0;
    return buffer.c_str();
  }
};

TEST_F(CommandLineTest, F3RecallsTheLastCommandWithTabsShownAsGlyphs) {
  k.screen.editor.lastCommand = "r\tcalc";
  EXPECT_EQ(edit("{F3}{CtrlEnd}  {Enter}"), "r\tcalc");  // trailing spaces removed, tab back
  // The tab is one cell, glyph 0x10. The literal is split so that the c of "calc" is not read as
  // part of the hex escape.
  EXPECT_EQ(row(1).substr(0, 7),
            "\xBAr\x10"
            "calc");
  EXPECT_EQ(edit("{F3}{Enter}", "x"), "x");  // only on an empty line
}

TEST_F(CommandLineTest, UnloadSequence) {
  // Right breaks off the sequence begun by Alt+K and still does its own work, moving from position
  // 1 to 2.
  EXPECT_EQ(edit("ab{Home}{Alt+K}{Right}{Enter}"), "ab");
  EXPECT_EQ(k.screen.editor.textPosition, 2);
  EXPECT_EQ(k.screen.editor.unloadRequested, 0);
  int unloads = 0;
  k.screen.editor.unloadKernel = [&](Kernel&) { ++unloads; };
  // The four keys in this order complete the sequence and call the hook once.
  edit("{Alt+K}{Alt+I}{Alt+L}{Alt+L}");
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(k.screen.editor.unloadRequested, 1);
}

}  // namespace
}  // namespace qv::test
