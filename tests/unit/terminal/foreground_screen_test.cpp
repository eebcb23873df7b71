/*
 * Feeds program output to a ForegroundScreen and checks what can be got back from it: a redraw, a
 * PC-style cell view, answers to queries and the bytes of fed keys. Many redraw tests use libvterm
 * itself as the judge: `cellsOf` plays a string into a new emulator and turns the resulting cells
 * and cursor into text, so two outputs are equal when they leave the same picture. Where the
 * emulator drops a detail, the redraw strings are compared directly. The last tests feed hostile
 * and random output, then check that `ok` still lands where it should.
 */
#include "host/terminal/foreground_screen.h"

#include <gtest/gtest.h>

extern "C" {
#include <vterm.h>
}

#include <random>
#include <string>

namespace qv {
namespace {

// Every cell of a screen in full: characters, width, attributes, colours.
std::string cellsOf(const std::string& output, int rows, int columns) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  // Without an alternate buffer libvterm does not carry out the switch that `?1049h` asks for, and
  // the alternate-screen cases would draw on the normal one.
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, output.data(), output.size());
  std::string out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      // An erased cell shows as a space does.
      out += std::to_string(cell.chars[0] == 0 ? ' ' : cell.chars[0]) + "/" +
             std::to_string(cell.width) + "/" + std::to_string(cell.attrs.bold) +
             std::to_string(cell.attrs.italic) + std::to_string(cell.attrs.underline) +
             std::to_string(cell.attrs.reverse) + std::to_string(cell.attrs.strike) + "/" +
             std::to_string(cell.fg.type) + ":" + std::to_string(cell.fg.rgb.red) + "," +
             std::to_string(cell.fg.rgb.green) + "," + std::to_string(cell.fg.rgb.blue) + "/" +
             std::to_string(cell.bg.type) + ":" + std::to_string(cell.bg.rgb.red) + ";";
      if (c == columns - 1) out += "\n";
    }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  vterm_free(vt);
  return out + "@" + std::to_string(pos.row) + "," + std::to_string(pos.col);
}

// The rows cover attributes, 256-colour and direct colour, bright colours, two-column characters
// and an erase that takes the pen's background. `moved` starts at row 5, column 20 and is five
// characters long, so `cellsOf` ends with `@4,24`, counted from 0.
const std::string kDrawing =
    "plain \x1b[1mbold\x1b[0m \x1b[3;4mitalic-under\x1b[0m \x1b[9mstrike\x1b[7mrev\x1b[0m\r\n"
    "\x1b[38;5;200m256\x1b[48;5;17mon-blue\x1b[0m \x1b[38;2;10;200;30mtrue\x1b[0m "
    "\x1b[31mred\x1b[92mbright\x1b[0m\r\n"
    "wide \xe6\x97\xa5\xe6\x9c\xac, \xe2\x9c\x93 \xc3\xa9\r\n"
    "\x1b[44m blue line end\x1b[K\x1b[0m\r\n"
    "\x1b[5;20Hmoved\x1b[1;33m";  // ends with a pen of its own

TEST(ForegroundScreen, RedrawReproducesEveryCellCursorAndPen) {
  for (bool alternate : {false, true}) {
    std::string drawing = (alternate ? std::string("\x1b[?1049h") : std::string()) + kDrawing;
    ForegroundScreen screen(8, 40, [](std::string_view) {});
    screen.write(drawing);
    // A screen with other things on it, then the redraw: the same as the program's drawing.
    std::string redraw = screen.redraw();
    std::string before = alternate ? "\x1b[?1049h" : "";
    std::string noise = before + "\x1b[41mxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\x1b[0m\r\n";
    EXPECT_EQ(cellsOf(noise + redraw, 8, 40), cellsOf(drawing, 8, 40)) << alternate;
    // Text written after the redraw has the program's pen.
    EXPECT_EQ(cellsOf(noise + redraw + "pen", 8, 40), cellsOf(drawing + "pen", 8, 40));
  }
}

// What the emulator does not keep comes back in the redraw as the program
// wrote it: a redraw drawn again on a screen of its own gives the same redraw.
TEST(ForegroundScreen, RedrawGivesBackWhatTheEmulatorDoesNotKeep) {
  // The record of a look has to follow its cells. `dim` on the last of 8 rows moves to row 7 when
  // a line end scrolls the screen, and two columns right when `ESC[2@` inserts blanks. In the
  // saved-cursor case `y` lands in column 5, where the cursor was saved, after `x` and three
  // blanks, and has the dim pen saved with it.
  struct Case {
    const char* name;
    std::string drawing, drawn;  // `drawn` is in the redraw
  } cases[] = {
      {"dim", "\x1b[2mdim\x1b[0m", "\x1b[0;2mdim"},
      {"conceal", "\x1b[8mhidden\x1b[28m", "\x1b[0;8mhidden"},
      {"overline", "\x1b[53mover\x1b[55m", "\x1b[0;53mover"},
      {"underline colour", "\x1b[4;58;5;196mul\x1b[0m", "\x1b[0;4;58;5;196mul"},
      {"underline colour as sub-parameters", "\x1b[4:3;58:2::1:2:3mul\x1b[0m",
       "\x1b[0;4:3;58;2;1;2;3mul"},
      {"a 256-colour index below 16", "\x1b[38;5;1;48;5;9mred\x1b[0m", "\x1b[0;38;5;1;48;5;9mred"},
      {"line drawing", "\x1b(0lqk\x1b(B ok", "\x1b(0lqk\x1b(B ok"},
      {"line drawing through SO", "\x1b)0\x0elqk\x0f ok", "\x1b(0lqk\x1b(B ok"},
      {"a row erased with a colour", "\x1b[44m\x1b[2K\x1b[0mabc", "abc\x1b[0;44m\x1b[K"},
      {"scrolled up a row", "\x1b[8;1H\x1b[2mdim\x1b[0m\r\n", "\x1b[7;1H\x1b[0;2mdim"},
      {"inserted before", "\x1b[2mdim\x1b[0m\x1b[1;1H\x1b[2@", "\x1b[1;1H\x1b[0m  \x1b[0;2mdim"},
      {"the normal screen after the alternate one",
       "\x1b[2mdim\x1b[0m\x1b[?1049h\x1b[1mX\x1b[?1049l", "\x1b[0;2mdim"},
      {"the pen after a saved cursor",
       "\x1b[1;5H\x1b[2m\x1b"
       "7\x1b[0m\x1b[1;1Hx\x1b"
       "8y",
       "x   \x1b[0;2my"},
  };
  for (const Case& c : cases) {
    ForegroundScreen screen(8, 40, [](std::string_view) {});
    screen.write(c.drawing);
    // Up to the cursor's look (the terminal's own shape at first).
    auto drawn = [](ForegroundScreen& s) {
      std::string r = s.redraw();
      // The redraw ends with `cursorLook()`, so its length is what to cut off; the rest can be
      // compared and replayed.
      return r.substr(0, r.size() - s.cursorLook().size());
    };
    std::string redraw = drawn(screen);
    EXPECT_NE(redraw.find(c.drawn), std::string::npos) << c.name << ": " << redraw;
    ForegroundScreen again(8, 40, [](std::string_view) {});
    again.write("\x1b[41mnoise\x1b[0m\r\n" + redraw);
    EXPECT_EQ(drawn(again), redraw) << c.name;
  }
  // The record follows a resize that moves the rows up.
  ForegroundScreen screen(8, 40, [](std::string_view) {});
  // Going from 8 rows to 4 drops the top four and keeps row 8, where the cursor is, as the last
  // one. The dim text on row 6 must then be found on row 2.
  screen.write("\x1b[6;1H\x1b[2mdim\x1b[0m\x1b[8;1Hlast");
  screen.resize(4, 40);
  EXPECT_NE(screen.redraw().find("\x1b[2;1H\x1b[0;2mdim"), std::string::npos);
}

// After a redraw the program's output goes on as without it: scroll region,
// origin mode, autowrap and character sets are the program's again.
TEST(ForegroundScreen, RedrawGivesBackTheOutputModes) {
  // Each part of `more` shows one mode: the line feeds show where the region scrolls, `ESC[1;1H`
  // whether the origin is the region's top, `qx` which character set is in use, and 40 `w` on 30
  // columns whether lines wrap. With autowrap off, `z` ends in the last column.
  const std::string more = "a\r\n\n\n\n\n\nb\x1b[1;1Hqx" + std::string(40, 'w') + "z";
  for (const std::string& modes :
       {std::string("\x1b[3;6r\x1b[?6h\x1b[2;3H"), std::string("\x1b(0\x1b[?7l\x1b[4;2H"),
        std::string("\x1b)0\x0e\x1b[5;20r\x1b[2;2H")}) {
    ForegroundScreen screen(10, 30, [](std::string_view) {});
    screen.write("text\r\n" + modes);
    // Puts the region, origin mode, character sets and autowrap at their defaults, so the redraw
    // has to set the program's modes itself and cannot inherit them.
    std::string noise = "\x1b[r\x1b[?6l\x1b(B\x0f\x1b[?7hnoise";
    EXPECT_EQ(cellsOf(noise + screen.redraw() + more, 10, 30),
              cellsOf("text\r\n" + modes + more, 10, 30));
  }
}

// One screen gets the text in a single write, the other a byte at a time with a flush after each.
// Much of the text has scrolled away by the end, yet it still counts: pens, margins and wrapped
// rows decide how the last rows look.
TEST(ForegroundScreen, TextScrollingPastInOneBatchEndsAsWhenFedByteByByte) {
  std::string text = "\x1b[32mgreen\x1b[0m first\r\n";
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "\x1b[1mbold tail\x1b[0m\r\nno newline at end";
  for (const std::string& prefix : {std::string(), std::string("\x1b[2;5r\x1b[3;1H")}) {
    ForegroundScreen batch(10, 30, [](std::string_view) {});
    batch.write(prefix + text);
    ForegroundScreen bytes(10, 30, [](std::string_view) {});
    for (char c : prefix + text) {
      bytes.write(std::string(1, c));
      bytes.flush();
    }
    EXPECT_EQ(cellsOf(batch.redraw(), 10, 30), cellsOf(bytes.redraw(), 10, 30));
  }
  // Lines that wrap, a few of them more than the screen has rows.
  std::string wrapping;
  // On 30 columns a line of 95 characters takes four rows and the others one to three. Every fifth
  // line ends with a new background, which stays in the pen for the lines after it.
  for (int i = 0; i < 60; ++i)
    wrapping += std::string(i % 7 == 0 ? 95 : 20 + i, static_cast<char>('a' + i % 26)) +
                (i % 5 == 0 ? "\x1b[4" + std::to_string(i % 8) + "m" : "") + "\r\n";
  for (const std::string& text : {wrapping, wrapping + std::string(400, 'w')}) {
    ForegroundScreen batch(6, 30, [](std::string_view) {});
    batch.write(text);
    ForegroundScreen bytes(6, 30, [](std::string_view) {});
    for (char c : text) {
      bytes.write(std::string(1, c));
      bytes.flush();
    }
    EXPECT_EQ(batch.redraw(), bytes.redraw());
  }
  // Coloured lines, each of which leaves its pen to the next.
  std::string coloured;
  for (int i = 0; i < 200; ++i)
    coloured += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) +
                "\x1b[0m \x1b[2;38;5;" + std::to_string(i) + "mdim" + "\x1b[0;53;4" +
                std::to_string(i % 8) + "m\r\n";
  coloured += "tail";
  ForegroundScreen batch(10, 30, [](std::string_view) {});
  batch.write(coloured);
  ForegroundScreen bytes(10, 30, [](std::string_view) {});
  for (char c : coloured) {
    bytes.write(std::string(1, c));
    bytes.flush();
  }
  EXPECT_EQ(batch.redraw(), bytes.redraw());
}

TEST(ForegroundScreen, ThePcViewIsTheTopLeftInCodePage437) {
  ForegroundScreen screen(30, 100, [](std::string_view) {});
  // The view's word has the attribute in the high byte and the character in the low one. Terminal
  // red is 1 and PC red is 4, and bold adds 8, which gives 0x0C for `R`.
  screen.write("\xc3\xa9\xe2\x82\xac\x1b[1;31mR\x1b[0m\x1b[1;81Hbeyond");
  EXPECT_EQ(screen.cell(0, 0), 0x0782);                               // é
  EXPECT_EQ(screen.cell(0, 1), 0x0700 | ForegroundScreen::kNoGlyph);  // € has none
  EXPECT_EQ(screen.cell(0, 2), 0x0C00 | 'R');                         // bright red
  ForegroundScreen small(10, 40, [](std::string_view) {});
  EXPECT_EQ(small.cell(20, 60), 0x0720);  // beyond the screen: blank
}

TEST(ForegroundScreen, AnswersGoToTheProgramOnlyWhenAsked) {
  std::string replies;
  ForegroundScreen screen(5, 20, [&](std::string_view s) { replies += s; });
  screen.write("\x1b[6n");
  screen.flush();
  EXPECT_EQ(replies, "");  // the user's terminal answers what it is shown
  screen.setAnswering(true);
  screen.write("\x1b[6n");
  screen.flush();
  EXPECT_EQ(replies, "\x1b[1;1R");
  replies.clear();
  screen.setAnswering(false);
  screen.key(0x4800);  // Up
  EXPECT_EQ(replies, "\x1b[A");
}

// A key the kernel fed (no bytes typed for it) reaches the program as a
// terminal sends it; Shift+F4 and Shift+F5 have the make codes of F11 and F12.
TEST(ForegroundScreen, FedKeysAreSentAsATerminalSendsThem) {
  // `word` is a BIOS key word, with the scan code in the high byte and the character in the low.
  // In the sequences the modifier number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so
  // Ctrl+Up is `1;5A` and Alt+F12 is `24;3~`.
  struct Case {
    uint16_t word;
    const char* what;
    std::string sent;
  } cases[] = {
      {0x4800, "Up", "\x1b[A"},
      {0x8DE0, "Ctrl+Up (grey)", "\x1b[1;5A"},
      {0x7300, "Ctrl+Left", "\x1b[1;5D"},
      {0x7700, "Ctrl+Home", "\x1b[1;5H"},
      {0x3B00, "F1", "\x1bOP"},
      {0x5700, "Shift+F4", "\x1b[1;2S"},
      {0x5800, "Shift+F5", "\x1b[15;2~"},
      {0x6100, "Ctrl+F4", "\x1b[1;5S"},
      {0x8500, "F11", "\x1b[23~"},
      {0x8600, "F12", "\x1b[24~"},
      {0x8C00, "Alt+F12", "\x1b[24;3~"},
      {0x7800, "Alt+1",
       "\x1b"
       "1"},
      {0x8100, "Alt+0",
       "\x1b"
       "0"},
      {0x1E00, "Alt+A",
       "\x1b"
       "a"},
      {0x0F00, "Shift+Tab", "\x1b[Z"},
  };
  for (const Case& c : cases) {
    std::string sent;
    ForegroundScreen screen(5, 20, [&](std::string_view s) { sent += s; });
    EXPECT_TRUE(screen.key(c.word)) << c.what;
    EXPECT_EQ(sent, c.sent) << c.what;
  }
}

// Output that crashed, corrupted or hung the emulator behind the screen: each
// leaves a screen that still works (a sequence after it draws as it should).
TEST(ForegroundScreen, OutputThatBrokeTheEmulatorLeavesAWorkingScreen) {
  struct Case {
    const char* name;
    std::string before;
    int rows = 0, columns = 0;  // a resize after `before`, when not 0
    std::string after;
    int row = 0, column = 0;  // where the PC view then shows `shows`
    std::string shows;
  };
  // 4294967297 is 2^32 + 1, which would become 1 in 32 bits; the expected `x` in column 79 shows
  // that the count is held to the screen instead. The cursor saved at row 20, column 70 comes back
  // on a screen of 6 by 20 at its last cell, 5,19 counted from 0.
  const Case cases[] = {
      {"17 parameters", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mhello\r\n"},
      {"CNL, a C1 CSI written as a character, HTS", "x\x1b[48;2E\xc2\x9b\x1bH+ hello", 0, 0, "", 24,
       0, "+ hello"},
      {"a status request", "\x1bP$q q\x1b\\\x1bP$qm\x1b\\\x1bP$qz\x1b\\"},
      {"REP before any character", "\x1b[b"},
      {"REP of a wide character at the last column", "\x1b[1;79H\xe6\x97\xa5\x1b[1;80H\x1b[5b"},
      {"REP of a mark without a character", "\x1b[5;5H\xcc\x81\x1b[9b"},
      {"a wide character on one column", "", 5, 1, "\xe6\x97\xa5\xe6\x97\xa5"},
      {"a top margin below the end of a smaller screen", "\x1b[3;20r", 1, 2, "x\r\nabc\r\n"},
      {"a designation that the emulator takes for a CSI", "\x1b)[" + std::string(30, '4') + "Q", 0,
       0, "", 0, 0, "4444"},
      {"a double-width line on a narrow screen", "", 4, 1, "\x1b#6\x1b[5C\x1bHx"},
      {"a large count", "\x1b[2147483647C\x1b[2147483646;2147483646Hx\x1b[99999999999999999999E"},
      {"a mark the emulator takes for a wide character", "", 4, 2, "49\xe3\x80\xac"},
      {"a cursor saved on a larger screen",
       "\x1b[20;70H\x1b"
       "7",
       6, 20,
       "\x1b"
       "8x",
       5, 19, "x"},
      {"a count past 31 bits", "\x1b[4294967297Cx", 0, 0, "", 0, 79, "x"},
  };
  for (const Case& c : cases) {
    ForegroundScreen screen(25, 80, [](std::string_view) {});
    screen.setAnswering(true);
    screen.write(c.before);
    screen.flush();
    if (c.rows) screen.resize(c.rows, c.columns);
    screen.write(c.after);
    (void)screen.redraw();
    for (size_t i = 0; i < c.shows.size(); ++i)
      EXPECT_EQ(screen.cell(c.row, c.column + static_cast<int>(i)) & 0xFF, c.shows[i]) << c.name;
    screen.resize(25, 80);
    // The pen is reset ahead of the erase, because an erase fills the cells with the pen's
    // background and the checks want attribute 07.
    screen.write("\x1b[0m\x1b[H\x1b[2Jok");
    EXPECT_EQ(screen.cell(0, 0), 0x0700 | 'o') << c.name;
    EXPECT_EQ(screen.cell(0, 1), 0x0700 | 'k') << c.name;
    EXPECT_EQ(screen.cursorColumn(), 2) << c.name;
  }
}

// Random streams of escape sequences, controls and characters of every kind,
// with resizes among them: the screen survives each and still works.
TEST(ForegroundScreen, RandomSequencesLeaveAWorkingScreen) {
  std::mt19937 random(25);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The values run from a missing parameter to numbers past 32 bits. `pick(14)` must match the
  // number of entries, as the other picks must match their tables.
  auto number = [&] {
    static const char* const kNumbers[] = {"",     "0",          "1",          "2",          "3",
                                           "5",    "17",         "25",         "80",         "255",
                                           "1049", "2147483647", "4294967297", "99999999999"};
    return std::string(kNumbers[pick(14)]);
  };
  const std::string kFinals = "@ABCDEFGHIJKLMPSTXZ`abcdefghijklmnpqrstuxyz{|}~";
  const char* const kCharacters[] = {"a",
                                     " ",
                                     "\xc3\xa9",
                                     "\xe6\x97\xa5",
                                     "\xcc\x81",
                                     "\xe3\x82\x99",
                                     "\xe3\x80\xac",
                                     "\xf0\x9f\x98\x80",
                                     "\xc2\x9b",
                                     "\xc2\x88",
                                     "\xc2\x90",
                                     "\xff",
                                     "\xe6"};
  for (int stream = 0; stream < 80; ++stream) {
    ForegroundScreen screen(1 + pick(30), 1 + pick(100), [](std::string_view) {});
    screen.setAnswering(pick(2) == 0);
    for (int n = 0; n < 3000; ++n) {
      std::string s;
      switch (pick(8)) {
        case 0:
        case 1: {
          s = "\x1b[";
          if (pick(4) == 0) s += "?>=<!"[pick(5)];
          for (int i = pick(20); i > 0; --i) s += number() + (pick(6) ? ";" : ":");
          s += number();
          if (pick(4) == 0) s += " \"$'!"[pick(5)];
          s += kFinals[pick(static_cast<int>(kFinals.size()))];
          break;
        }
        case 2: s = std::string("\x1b") + "78=>cDEHMNOno~}|\\Z"[pick(18)]; break;
        case 3: s = std::string("\x1b") + "()*+# "[pick(6)] + "0AB3456789<FG["[pick(14)]; break;
        // The NUL in this table is sent as a byte, because the string is built from a count and a
        // character; a C string would end there.
        case 4: s = std::string(1, "\b\t\n\v\f\r\x0e\x0f\x07\x18\x1a\x00\x7f"[pick(13)]); break;
        case 5:
          s = std::string("\x1b") + "]P_^X"[pick(5)] + (pick(2) ? "$q" : "0;") + "m q\"q r" +
              (pick(2) ? "\x1b\\" : "\x07");
          break;
        default: s = kCharacters[pick(13)];
      }
      screen.write(s);
      if (pick(200) == 0) screen.resize(1 + pick(30), 1 + pick(100));
      if (pick(50) == 0) screen.flush();
    }
    (void)screen.redraw();
    screen.resize(25, 80);
    // CAN gives up a sequence cut short and `ESC \` closes a control string; without them the
    // reset might be swallowed. After `ESC c` the cursor goes home for the two cells checked
    // below.
    screen.write(
        "\x18\x1b\\\x1b"
        "c\x1b[?5l\x1b[Hok");  // a full reset keeps a reversed screen
    EXPECT_EQ(screen.cell(0, 0), 0x0700 | 'o') << stream;
    EXPECT_EQ(screen.cell(0, 1), 0x0700 | 'k') << stream;
  }
}

}  // namespace
}  // namespace qv
