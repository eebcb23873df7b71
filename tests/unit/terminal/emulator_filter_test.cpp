/*
 * Runs terminal output through an EmulatorFilter and compares what comes out, byte for byte, with
 * a table of expected forms. `filtered` makes a fresh filter for each call, feeds it the input
 * whole or a byte at a time, and takes the filter's marks out of the gathered result. The filter
 * has to carry state from one feed to the next: an unfinished sequence or character, the pen, and
 * the last character for REP. Both ways of feeding are held to one expected string.
 */
#include "host/terminal/emulator_filter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qv {
namespace {

// What reaches the emulator; with `marks`, also the filter's own marks for
// the record beside it.
std::string filtered(const std::string& in, bool byteByByte, int columns = 10, bool marks = false) {
  EmulatorFilter f(24, columns);
  std::string out;
  if (!byteByByte) {
    f.feed(in, out);
  } else {
    // The view covers one byte of the loop variable, which the next pass overwrites, so the filter
    // must have copied what it still needs when `feed` returns.
    for (char c : in) f.feed(std::string_view(&c, 1), out);
  }
  // The marks are CSI sequences that end in `z`. They are taken out once all of the output is
  // there, so one spread over several feeds still matches.
  return marks ? out : std::regex_replace(out, std::regex("\x1b\\[[0-9;]*z"), "");
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// What reaches the emulator, the same whether the output comes whole or a
// byte a read.
TEST(EmulatorFilter, PassesWhatTheEmulatorHandlesInAPlainForm) {
  const std::string e = "e\xcc\x81";  // e and a combining acute
  // At 10 columns the REP case writes 日 once, `ESC[b` adds one and `ESC[99b` is cut to 10, which
  // makes the 12 expected.
  struct Case {
    const char* name;
    // Literals are broken after some hex escapes because C++ reads `\x07a` as one long escape. The
    // case with a NUL gives its length, 6, since the text would otherwise end at the NUL.
    std::string in, out;
  } cases[] = {
      {"text, UTF-8, line ends", "h\xc3\xa9llo \xe6\x97\xa5\r\n\t\b",
       "h\xc3\xa9llo \xe6\x97\xa5\r\n\t\b"},
      {"controls without a mark on the screen",
       std::string("a\0\x07\x05\x7f"
                   "b",
                   6),
       "ab"},
      {"sequences kept",
       "\x1b[1;38;5;200m\x1b[?1049h\x1b[3;20r\x1b[ q\x1b[?25$p\x1b[6n\x1b"
       "7\x1b(0",
       "\x1b[0;1;38;5;200m\x1b[?1049h\x1b[3;20r\x1b[ q\x1b[?25$p\x1b[6n\x1b"
       "7\x1b(0"},
      {"parameters past the emulator's 16", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H",
       "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H"},
      {"SGR as the pen in the emulator's forms",
       "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m", "\x1b[0;1;3;4;5;7;9m"},
      {"sub-parameters and missing ones", "\x1b[38:2::1:2:3m\x1b[;5H",
       "\x1b[0;38;2;1;2;3m\x1b[;5H"},
      {"underline colour and styles the emulator reads wrongly",
       "\x1b[4;58;5;196m\x1b[4:3;53;2m\x1b[58:2::1:2:3;38;5;1m",
       "\x1b[0;4m\x1b[0;4m\x1b[0;4;38;5;1m"},
      {"a value past the bound", "\x1b[99999999999999999999999C\x1b[007A", "\x1b[9999C\x1b[7A"},
      {"C1 controls written as characters",
       "\xc2\x9b"
       "2J\xc2\x88\xc2\x90$qm\x1b\\x",
       "\x1b[2J\x1bHx"},
      {"control strings",
       "\x1b]0;title\x07"
       "a\x1bP$qm\x1b\\b\x1b_apc\x1b\\c\x1b^pm\x18"
       "d\x1bXs\x1b[m",
       "abcd\x1b[0m"},
      {"REP before any character", "\x1b[b\x1b[5b", ""},
      {"REP: the last character written out, at most a line",
       "x\x1b[3b\r\xe6\x97\xa5\x1b[b\x1b[99b", "xxxx\r" + repeat("\xe6\x97\xa5", 12)},
      {"REP repeats the character, not its marks", e + "\x1b[2b", e + "ee"},
      {"a full reset forgets the last character",
       "x\x1b"
       "c\x1b[2b",
       "x\x1b"
       "c"},
      {"marks on one character: a few", "e" + repeat("\xcc\x81", 9) + "\x1b[m\xcc\x81",
       "e" + repeat("\xcc\x81", 4) + "\x1b[0m"},
      {"marks of a width", "\xe3\x81\x8b\xe3\x82\x99\xe3\x80\xac.", "\xe3\x81\x8b."},
      {"invalid UTF-8",
       "\xff\x80\xc0\xaf\xed\xa0\x80\xe6\x97"
       "a\xf4\x90\x80\x80",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
       "a\xef\xbf\xbd"},
      {"sequences the emulator does not know or mishandles",
       "\x1b[5t\x1b[>1;2m\x1b[?1;2$y\x1b#6\x1b#3\x1b)[\x1b(K\x1b Gz\x1bZ", "z"},
      {"a control inside a sequence runs first", "\x1b[2\n;3H", "\n\x1b[2;3H"},
      {"ESC, CAN and SUB abandon a sequence", "\x1b[12\x1b[m\x1b[3\x18x\x1b[4\x1a", "\x1b[0mx"},
      {"bytes of a sequence in the wrong order", "\x1b[1?m\x1b[1 2m\x1b[??m\x1b[1$$pz", "z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filtered(c.in, false), c.out) << c.name;
    EXPECT_EQ(filtered(c.in, true), c.out) << c.name << " (a byte a read)";
  }
}

}  // namespace
}  // namespace qv
