#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/headless/key_script.h"

namespace qv {
namespace {

std::string decodeAll(std::string_view bytes) {
  TerminalKeyDecoder d;
  std::string out = d.feed(bytes);
  return out + d.flush();
}

TEST(TerminalKeys, DecodesTheSequencesTerminalsSend) {
  struct Case {
    const char* bytes;
    const char* keys;
  } cases[] = {
      {"dir\r", "dir{Enter}"},
      {"{x}", "{{x}"},
      {"\x1b[E", "{HotKey}"},  // keypad 5, NumLock off (xterm)
      {"\x1bOE", "{HotKey}"},  // application cursor mode
      {"\x1b[G", "{HotKey}"},  // Linux console
      {"\x1b[1;2E", "{Shift+HotKey}"},
      {"\x1b[57427~", "{HotKey}"},  // kitty keypad Begin
      {"\x1bOu", "5"},
      {"\x1bOP\x1b[11~\x1b[[A", "{F1}{F1}{F1}"},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "{F5}{F6}{F10}{F11}{F12}"},
      {"\x1b[1;2P", "{Shift+F1}"},
      {"\x1b[15;5~", "{Ctrl+F5}"},
      {"\x1b[24;3~", "{Alt+F12}"},
      {"\x1b[1;5A\x1b"
       "1",
       "{Ctrl+Up}{Alt+1}"},
      {"\x1b[A\x1bOB\x1b[C\x1b[D", "{Up}{Down}{Right}{Left}"},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", "{CtrlLeft}{CtrlRight}{CtrlHome}{CtrlEnd}"},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", "{Home}{End}{Home}{End}"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "{Ins}{Del}{PgUp}{PgDn}"},
      {"\x1bk\x1bI", "{Alt+K}{Alt+I}"},
      {"\x01\x1a\t\x7f", "{Ctrl+A}{Ctrl+Z}{Tab}{Bksp}"},
      {"\x1b[Z", "{Shift+Tab}"},
      {"\x1b[97;5u", "{Ctrl+A}"},
      {"\x1b\x1b", "{Esc}{Esc}"},
      {"\x1b", "{Esc}"},
      {"\xc3\xa9\xe2\x82\xac\x80", "{Char:82}?{Char:80}"},  // by code page 437
      {"\x1b[99x", "{Esc}[99x"},                            // unknown: typed, nothing dropped
      {"\x1b[123;45;6~", "{Esc}[123;45;6~"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.bytes + 1;
}

TEST(TerminalKeys, SequencesSplitAcrossReadsDecodeTheSame) {
  const std::string all = "ab\x1b[1;2E\x1b[15~\x1bOP\x1bk\xc3\xa9\x1b[[B{z\r";
  const std::string whole = decodeAll(all);
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    TerminalKeyDecoder d;
    std::string out = d.feed(all.substr(0, cut));
    out += d.feed(all.substr(cut));
    out += d.flush();
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

TEST(TerminalKeys, AnyInputGivesAValidKeyScript) {
  std::mt19937 rng(99);
  const char alphabet[] = "\x1b[O;1234567890~ABCDEFGHPQRSZuabc{}\r\t\x7f\x01\xc3\xa9\x80";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    size_t n = rng() % 24;
    for (size_t i = 0; i < n; ++i) bytes.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    std::string keys = decodeAll(bytes);
    KeyScript script = parseKeyScript(keys);
    EXPECT_TRUE(script.ok()) << script.error << " for keys " << keys;
  }
}

}  // namespace
}  // namespace qv
