/*
 * Feeds argument lists to the command-line parser and checks the resulting settings, the tail left
 * for the program and the error text. Options are read up to the first plain word or a lone "--";
 * what follows is joined into the tail. A parse that succeeds has an empty error, so the tests
 * check that before they look at the settings.
 */
#include <gtest/gtest.h>

#include "host/headless/options.h"

namespace qv {
namespace {

TEST(CommandLineOptions, OptionsThenTheCommandTail) {
  // Both spellings of a value are mixed here: the next argument, as in "--keys ab", and the part
  // after an equals sign, as in "--keys-file=k.txt".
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
  // Each word of the tail gets a space in front, including the first; with no words the tail is
  // empty.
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
  // Key text and key files share one list, so their relative order survives.
  EXPECT_TRUE(r.line.keys[0].isFile && !r.line.keys[1].isFile && r.line.keys[2].isFile);
  EXPECT_EQ(r.line.keys[0].value + r.line.keys[1].value + r.line.keys[2].value, "abc");
  EXPECT_EQ(r.line.drives, (std::vector<std::string>{"C=/x", "D=/y"}));
  // Unlike keys and drives, which accumulate, a repeated dump file replaces the earlier one.
  EXPECT_EQ(r.line.dumpFile, "2");
  EXPECT_EQ(r.line.tail(), " -- -5") << "only the first -- ends the options";
}

TEST(CommandLineOptions, BadUsageIsExplained) {
  // The refused forms are an unknown option, alone or after a good one, a missing value, and a
  // drive without an equals sign or with a digit for its letter.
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

}  // namespace
}  // namespace qv
