/*
 * Checks how a list of arguments becomes a CommandLine: the options taken, the error text for bad
 * usage and the tail left for the program. Parsing stops at the first argument that is no option,
 * or at the first "--", and what follows goes into the tail untouched. The last case ties the
 * parser to usageText: it collects the option names from the help and parses each, so the two
 * cannot drift apart.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "host/headless/options.h"

namespace qv {
namespace {

TEST(CommandLineOptions, OptionsThenTheCommandTail) {
  CommandLineResult r =
      parseCommandLine({"--headless", "--keys", "ab", "--keys-file=k.txt", "--drive", "D=/tmp",
                        "--mono", "--dump=out.txt", "calc", "--no-ems", "x"});
  ASSERT_EQ(r.error, "");
  const CommandLine& cl = r.line;
  EXPECT_TRUE(cl.headless);
  EXPECT_TRUE(cl.mono);
  EXPECT_FALSE(cl.noEms) << "options after the program belong to its tail";
  ASSERT_EQ(cl.keys.size(), 2u);
  EXPECT_FALSE(cl.keys[0].isFile);
  EXPECT_EQ(cl.keys[0].value, "ab");
  EXPECT_TRUE(cl.keys[1].isFile);
  EXPECT_EQ(cl.keys[1].value, "k.txt");
  EXPECT_EQ(cl.drives, std::vector<std::string>{"D=/tmp"});
  EXPECT_EQ(cl.dumpFile, "out.txt");
  // Each argument of the tail has one space before it, the first included; with no program the
  // tail is empty, not a space.
  EXPECT_EQ(cl.tail(), " calc --no-ems x");

  r = parseCommandLine({"--headless", "--", "--mono"});
  EXPECT_EQ(r.line.tail(), " --mono");
  EXPECT_FALSE(r.line.mono);
  EXPECT_EQ(parseCommandLine({"--headless"}).line.tail(), "");
  EXPECT_EQ(parseCommandLine({"--exec", "bash -i"}).line.exec, "bash -i");
  EXPECT_EQ(parseCommandLine({"--hotkey", "Alt+Q"}).line.hotKey, "Alt+Q");
  EXPECT_TRUE(parseCommandLine({"-h"}).line.help);
}

TEST(CommandLineOptions, RepeatedOptionsKeepTheirOrder) {
  CommandLineResult r =
      parseCommandLine({"--keys-file", "a", "--keys", "b", "--keys-file=c", "--drive=C=/x",
                        "--drive", "D=/y", "--dump", "1", "--dump", "2", "--", "--", "-5"});
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.line.keys.size(), 3u);
  // Key texts and key files share one list, because their order on the command line is the order
  // they are kept in; two separate lists would lose it.
  EXPECT_TRUE(r.line.keys[0].isFile && !r.line.keys[1].isFile && r.line.keys[2].isFile);
  EXPECT_EQ(r.line.keys[0].value + r.line.keys[1].value + r.line.keys[2].value, "abc");
  EXPECT_EQ(r.line.drives, (std::vector<std::string>{"C=/x", "D=/y"}));
  // An option with a single value keeps the last one given, while --keys and --drive add up.
  EXPECT_EQ(r.line.dumpFile, "2");
  EXPECT_EQ(r.line.tail(), " -- -5") << "only the first -- ends the options";
}

TEST(CommandLineOptions, BadUsageIsExplained) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--mono", "--bogus", "calc"},
                                             {"--keys"},
                                             {"--drive", "C"},
                                             {"--drive", "1=/tmp"},
                                             {"--dump"}}) {
    EXPECT_NE(parseCommandLine(args).error, "") << args[0];
  }
}

// The usage lines at the top name every option the text below them lists,
// and every option listed is one the parser takes.
TEST(CommandLineOptions, TheUsageLinesNameEveryOptionListed) {
  for (bool small : {false, true}) {
    const std::string text = usageText(small ? "qvrts" : "qvrt", small);
    const size_t blank = text.find("\n\n");
    ASSERT_NE(blank, std::string::npos);
    auto options = [](const std::string& part) {
      std::set<std::string> found;
      // A letter must follow the dashes, so a bare "--" in the text is not taken for an option.
      const std::regex option("--[a-z][a-z0-9-]*");
      for (std::sregex_iterator it(part.begin(), part.end(), option), end; it != end; ++it)
        found.insert(it->str());
      return found;
    };
    const std::set<std::string> head = options(text.substr(0, blank));
    const std::set<std::string> listed = options(text.substr(blank));
    for (const std::string& o : listed) {
      EXPECT_TRUE(head.count(o)) << o << " is missing from the usage lines";
      std::vector<std::string> args = {o};
      // These six stand alone. The others get a value, or the parser would report it missing;
      // --drive needs a letter and a directory, as a plain "C" is refused above.
      if (o != "--headless" && o != "--no-ems" && o != "--mono" && o != "--blink" &&
          o != "--help" && o != "--version")
        args.push_back(o == "--drive" ? "C=/tmp" : "x");
      EXPECT_EQ(parseCommandLine(args).error, "") << o;
    }
    // The note on error 12 belongs in the small kernel's help and must be absent from the full
    // one's.
    EXPECT_EQ(text.find("error 12") != std::string::npos, small);
  }
  EXPECT_TRUE(parseCommandLine({"--version"}).line.version);
}

}  // namespace
}  // namespace qv
