// The console run's two translations: the kernel's stream to UTF-8 lines,
// standard input's bytes to PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console/console_keys.h"
#include "host/console/console_output.h"
#include "host/headless/key_script.h"

namespace qv {
namespace {

TEST(ConsoleOutput, LinesGlyphsAndEscapedControls) {
  const struct {
    std::string stream, text;
  } cases[] = {
      {"ab\r\ncd\r\n", "ab\ncd\n"},                                 // CR LF ends a line
      {"ab\rX\r\n", "ab\rX\n"},                                     // a lone CR stays one
      {"a\b \bb\n", "a\b \bb\n"},                                   // backspaces pass
      {"\x01\x7f\xb3\xc4", "\u263a\u2302\u2502\u2500"},             // code page 437 glyphs
      {std::string("\0\r\0\n\0\0\0\b", 8), "\u266a\u25d9 \u25d8"},  // glyphs of control codes
      {"\t\x07", "\u25cb\u2022"},                                   // tab and bell are glyphs here
  };
  for (const auto& c : cases) {
    ConsoleOutput out;
    EXPECT_EQ(out.feed(c.stream) + out.finish(), c.text) << c.stream;
  }
}

TEST(ConsoleOutput, ALineEndSplitAcrossWritesIsOneLineFeed) {
  ConsoleOutput out;
  std::string text = out.feed("ab\r");
  text += out.feed("\ncd");
  text += out.feed(std::string("\0", 1));
  text += out.feed("\r");
  EXPECT_EQ(text + out.finish(), "ab\ncd\u266a");
}

std::vector<std::vector<KeyEvent>> keysOf(ConsoleKeys& keys) {
  std::vector<std::vector<KeyEvent>> all;
  while (!keys.empty()) all.push_back(keys.next());
  return all;
}

std::vector<std::vector<KeyEvent>> scriptKeys(const std::vector<std::string>& names) {
  std::vector<std::vector<KeyEvent>> all;
  for (const std::string& name : names) all.push_back(parseKeyScript(name).events);
  return all;
}

TEST(ConsoleKeys, LineBreaksAreEnterAndTerminalSequencesKeys) {
  ConsoleKeys keys;
  // LF, CR LF (split across reads) and CR are one Enter each; braces are
  // typed; ESC [ A is the up key, DEL the backspace key; keypad 5 (the hot
  // key) is left out.
  keys.feed("a\nb\r");
  keys.feed("\n{\r\x1b[A\x7f\x1b[Ez\xc3\xa9");
  keys.end();
  EXPECT_EQ(keysOf(keys), scriptKeys({"a", "{Enter}", "b", "{Enter}", "{{", "{Enter}", "{Up}",
                                      "{Bksp}", "z", "\xc3\xa9"}));
}

}  // namespace
}  // namespace qv
