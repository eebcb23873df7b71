#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/headless/key_script.h"

namespace qv {
namespace {

// A compact view of the events: "1E" a code, "E0:48" an extended code, "T" a tick.
std::vector<std::string> view(const KeyScript& s) {
  std::vector<std::string> out;
  for (const KeyEvent& e : s.events) {
    if (e.kind == KeyEvent::Kind::Tick) {
      out.push_back("T");
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02X", e.extended ? "E0:" : "", e.code);
    out.push_back(buf);
  }
  return out;
}

TEST(KeyScript, KeysAsAKeyboardSendsThem) {
  struct Case {
    const char* script;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"a", {"1E", "9E"}},
      {"A", {"2A", "1E", "9E", "AA"}},  // Shift around the letter
      {"{Alt+K}", {"38", "25", "A5", "B8"}},
      {"{Ctrl+c}", {"1D", "2E", "AE", "9D"}},
      {"{Alt+;}", {"38", "27", "A7", "B8"}},
      {"{Alt+~}", {"38", "2A", "29", "A9", "AA", "B8"}},  // the key that types ~ needs Shift
      {"{HotKey}", {"4C", "CC"}},
      {"{Shift+HotKey}", {"2A", "4C", "CC", "AA"}},
      {"{NumLock}", {"45", "C5"}},
      {"{Up}", {"E0:48", "E0:C8"}},
      {"{CtrlEnd}", {"1D", "E0:4F", "E0:CF", "9D"}},
      {"{Break}", {"1D", "E0:46", "E0:C6", "9D"}},
      {"{F10}{F11}", {"44", "C4", "57", "D7"}},
      {"{Shift+Tab}{Shift+F2}", {"2A", "0F", "8F", "AA", "2A", "3C", "BC", "AA"}},
      {"{Alt+End}", {"38", "E0:4F", "E0:CF", "B8"}},
      {"{Ctrl+Alt+F1}", {"1D", "38", "3B", "BB", "B8", "9D"}},
      {"{Ctrl+[}", {"1D", "1A", "9A", "9D"}},
      {"{{", {"2A", "1A", "9A", "AA"}},
      {"{Char:00}", {"1D", "03", "83", "9D"}},  // NUL is Ctrl+2
      {"{Wait:3}", {"T", "T", "T"}},
      {"{Enter}\n", {"1C", "9C", "1C", "9C"}},
      {"\xC3\xA1", {"38", "4F", "CF", "4D", "CD", "52", "D2", "B8"}},  // á = 0xA0: Alt 1 6 0
      {"", {}},
  };
  for (const Case& c : cases) {
    KeyScript s = parseKeyScript(c.script);
    EXPECT_TRUE(s.ok()) << c.script << ": " << s.error;
    EXPECT_EQ(view(s), c.codes) << c.script;
  }
}

TEST(KeyScript, ScanAndCharKeys) {
  KeyScript s = parseKeyScript("{Scan:68}{Char:41}");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.events.size(), 6u);
  EXPECT_EQ(s.events[0].code, 0x68);
  EXPECT_EQ(s.events[0].word, 0x6800) << "the make code carries its extended word";
  EXPECT_EQ(s.events[1].code, 0xE8);
  EXPECT_FALSE(s.events[1].word);
  EXPECT_EQ(view(parseKeyScript("{Char:41}")), view(parseKeyScript("A")));

  // From 80 on the code on port 0x60 would be a break code: no key's code
  // carries the word, and nothing is released.
  for (const char* high : {"{Scan:80}", "{Scan:8c}", "{Scan:FF}"}) {
    s = parseKeyScript(high);
    ASSERT_TRUE(s.ok()) << high << ": " << s.error;
    ASSERT_EQ(s.events.size(), 1u) << high;
    EXPECT_EQ(s.events[0].code, 0x00) << high;
    EXPECT_GE(s.events[0].word.value_or(0), 0x8000) << high;
  }
}

TEST(KeyScript, ErrorsNameTheProblemAndWhere) {
  for (const char* bad : {"ab{Foo}", "{Enter", "{Scan:zz}", "{Scan:}", "{Scan:00}", "{Scan:100}",
                          "{Char:100}", "{Wait:-1}", "{Wait:x}", "{Alt+}", "{F13}", "{F0}",
                          "{Shift+x}", "{Wait:600000}{Wait:400001}"}) {
    KeyScript s = parseKeyScript(bad);
    EXPECT_FALSE(s.ok()) << bad;
    EXPECT_NE(s.error.find("offset"), std::string::npos) << bad << ": " << s.error;
  }
  EXPECT_NE(parseKeyScript("ab{Foo}").error.find("offset 2"), std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Whatever the text, the parser either understands it or says why, and its
// output stays bounded.
TEST(KeyScript, ArbitraryTextIsParsedOrRefused) {
  std::mt19937 rng(7);
  const std::string alphabet = "{}:+aiZ09FfWwSsCcHhAaLlTtEeNnRr\n\r\x80\xC3\xA9\xE2\x98\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (size_t n = rng() % 40; n > 0; --n) text.push_back(alphabet[rng() % alphabet.size()]);
    KeyScript s = parseKeyScript(text);
    if (!s.ok()) continue;
    EXPECT_LE(s.events.size(), text.size() * 8 + 1000000) << text;
  }
}

}  // namespace
}  // namespace qv
