/*
 * Feeds terminal input bytes to a TerminalKeyDecoder and checks the keys that come out. Each key
 * has the bytes it came from and a key script text, which is empty when the bytes are to be passed
 * on; it may also carry a fallback text or be marked as the terminal's answer. `feed` may hold
 * back an unfinished sequence until more bytes or `flush` settle it, so a decoding ends with
 * `flush`. The bytes of all keys together must equal the input, whatever the keys were.
 */
#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/headless/key_script.h"

namespace qv {
namespace {

std::vector<TypedKey> decodeAll(std::string_view bytes) {
  TerminalKeyDecoder d;
  // A lone ESC could be the start of a sequence, so `flush` is what turns it into `{Esc}`.
  std::vector<TypedKey> out = d.feed(bytes);
  for (TypedKey& k : d.flush()) out.push_back(k);
  return out;
}

// The keys' script texts, a passed-on key as "<pass>".
std::string keysOf(const std::vector<TypedKey>& keys) {
  std::string out;
  for (const TypedKey& k : keys) out += k.keys.empty() ? "<pass>" : k.keys;
  return out;
}

// The same, with the bytes of passed-on keys that follow each other together.
std::string mergedKeysOf(const std::vector<TypedKey>& keys) {
  // A cut between reads can divide passed-on bytes, such as a paste, among a different number of
  // keys. Joining neighbours gives the same text for each division, where `keysOf` would give more
  // or fewer `<pass>`.
  std::string out, passed;
  for (const TypedKey& k : keys) {
    if (k.keys.empty()) {
      passed += k.bytes;
      continue;
    }
    if (!passed.empty()) out += "<" + passed + ">";
    passed.clear();
    out += k.keys;
  }
  return passed.empty() ? out : out + "<" + passed + ">";
}

std::string bytesOf(const std::vector<TypedKey>& keys) {
  std::string out;
  for (const TypedKey& k : keys) out += k.bytes;
  return out;
}

TEST(TerminalKeys, DecodesTheSequencesTerminalsSend) {
  // A key without a PC code stays whole in `bytes`: Ctrl+Up, `ESC[1;5A`, has a name here, while
  // Shift+Up, `ESC[1;2A`, is passed on. `{` is written `{{` in a script, as a single one opens a
  // key name.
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
      {"\x1b[1;2P\x1b[1;2S\x1b[15;2~", "{Shift+F1}{Shift+F4}{Shift+F5}"},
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
      {"\x01\x1a\t\x7f\x08", "{Ctrl+A}{Ctrl+Z}{Tab}{Bksp}{Bksp}"},
      {"\x1b[Z", "{Shift+Tab}"},
      {"\x1c\x1d\x1e\x1f", "{Ctrl+\\}{Ctrl+]}{Ctrl+^}{Ctrl+_}"},
      {"\x1b[97;5u", "{Ctrl+A}"},
      {"\x1b\x1b", "{Esc}{Esc}"},
      {"\x1b", "{Esc}"},                            // once nothing more came
      {"\xc3\xa9\xe2\x82\xac", "{Char:82}<pass>"},  // é is code page 437's, € is not
      // No PC code: passed on whole, never made into one.
      {"\xe2\x99\xa5\xe2\x86\x92\xe2\x98\xba\xe2\x80\xa2", "<pass><pass><pass><pass>"},  // ♥→☺•
      {"\xf0\x9f\x98\x80\xd0\xb4\x80", "<pass><pass><pass>"},  // 😀, д, a stray byte
      {"\x1b:wq\r", "<pass>wq{Enter}"},                        // Esc and : in one write
      {"\x1b.\x1b,\x1b\x7f", "<pass><pass><pass>"},            // Alt with punctuation
      {"\x1b[1;2A\x1b[1;2H\x1b[1;3A\x1b[5;3~", "<pass><pass><pass><pass>"},
      {"\x1b[3;5~\x1b[2;5~", "{Ctrl+Del}{Ctrl+Ins}"},
      {"\x1b[<0;10;5M\x1b[M !!x", "<pass><pass>x"},  // mouse reports
      {"\x1b[I\x1b[99x\x1b[123;45;6~", "<pass><pass><pass>"},
      {"\x1b[200~ls\r\x1b[E\x1b[201~\r", "<pass><pass>{Enter}"},  // no keys in a bracketed paste
  };
  for (const auto& c : cases) {
    auto keys = decodeAll(c.bytes);
    // The message leaves out the first byte, often ESC, which the terminal showing it would act
    // on.
    EXPECT_EQ(keysOf(keys), c.keys) << c.bytes + 1;
    EXPECT_EQ(bytesOf(keys), c.bytes) << "bytes changed";
  }
  // NUL needs a string of given length, as a `const char*` in the table would end at it.
  EXPECT_EQ(keysOf(decodeAll(std::string(1, '\0'))), "{Char:00}");  // Ctrl+Space
}

TEST(TerminalKeys, TheTerminalsAnswersAreToldFromKeys) {
  struct Case {
    std::string bytes;
    // Comparing the whole list also checks the number of keys: `ESC P a` without an end gives two,
    // Alt+P and `a`, neither of them an answer.
    std::vector<bool> replies;  // per key
  } cases[] = {
      {"\x1b[?62;22c\x1b[>41;380;0c\x1b[12;40R", {true, true, false}},  // the last may be Shift+F3
      {"\x1b[?2004;2$y\x1b[0n\x1b[8;24;80t\x1b[?5;1;1R", {true, true, true, true}},
      {"\x1b]11;rgb:1e1e/1e1e/1e1e\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {true, true}},
      {"\x1bP>|term 1.0\x1b\\\x1bP1$r0m\x1b\\\x1bPa", {true, true, false, false}},  // Alt+P, a
      {"\x1b[1;5A\x1b[c\x1bO", {false, false, false}},
  };
  for (const Case& c : cases) {
    auto keys = decodeAll(c.bytes);
    EXPECT_EQ(bytesOf(keys), c.bytes) << c.bytes.substr(1);
    std::vector<bool> replies;
    for (const TypedKey& k : keys) {
      replies.push_back(k.reply);
      if (k.reply) {
        EXPECT_EQ(k.keys, "") << "an answer is no key: " << k.bytes.substr(1);
      }
    }
    EXPECT_EQ(replies, c.replies) << c.bytes.substr(1);
  }
  // An answer cut by a read waits for its end; Alt with ] alone is still typed.
  TerminalKeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b]11;rgb:00").empty());
  auto rest = d.feed("00/0000/0000\x07");
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_TRUE(rest[0].reply);
  EXPECT_TRUE(d.feed("\x1b]").empty());
  auto alt = d.flush();
  ASSERT_EQ(alt.size(), 1u);
  EXPECT_EQ(alt[0].fallback, "{Esc}]");
}

TEST(TerminalKeys, KeysWithoutPcCodeKeepWhatTheKernelGetsOfThem) {
  auto keys = decodeAll("\x1b:\x1b\x7f\xe2\x99\xa5");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].fallback, "{Esc}:");  // typed fast to the kernel: Esc, then the character
  EXPECT_EQ(keys[1].fallback, "");
  EXPECT_EQ(keys[2].fallback, "");
}

TEST(TerminalKeys, SequencesSplitAcrossReadsKeepTheirBytes) {
  const std::string all =
      "ab\x1b[1;2E\x1b[15~\x1bOP\xc3\xa9\x1b[[B{z\r\x1b[200~pa\r\nste\x1b[201~\xe2\x9c\x93"
      "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b\x1b[?62;22c\x1bP>|term 1.0\x1b\\";
  const std::string whole = mergedKeysOf(decodeAll(all));
  // Both ends are included, so one of the two feeds is empty at 0 and at `all.size()`. There is no
  // flush between the feeds: it would settle a half sequence, turning a lone ESC into a key.
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    TerminalKeyDecoder d;
    std::vector<TypedKey> out = d.feed(all.substr(0, cut));
    for (TypedKey& k : d.feed(all.substr(cut))) out.push_back(k);
    for (TypedKey& k : d.flush()) out.push_back(k);
    EXPECT_EQ(bytesOf(out), all) << "cut at " << cut;
    EXPECT_EQ(mergedKeysOf(out), whole) << "cut at " << cut;
  }
}

TEST(TerminalKeys, AnyInputIsPassedOnWholeAndGivesValidKeyScripts) {
  std::mt19937 rng(99);
  const char alphabet[] = "\x1b[O;1234567890~ABCDEFGHPQRSZMuabc{}:.<\r\t\x7f\x01\xc3\xa9\xe2\x80";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    size_t n = rng() % 24;
    // `sizeof alphabet` counts the closing NUL, so 1 is taken off. The high bytes can form whole
    // UTF-8 characters or pieces of them.
    for (size_t i = 0; i < n; ++i) bytes.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    auto keys = decodeAll(bytes);
    EXPECT_EQ(bytesOf(keys), bytes);
    for (const TypedKey& k : keys) {
      // With the byte check above, this means that an input of length 0 gives no keys at all.
      EXPECT_FALSE(k.bytes.empty());
      // An empty text has to parse too, since passed-on keys have one.
      for (const std::string& text : {k.keys, k.fallback}) {
        KeyScript script = parseKeyScript(text);
        EXPECT_TRUE(script.ok()) << script.error << " for keys " << text;
      }
    }
  }
}

}  // namespace
}  // namespace qv
