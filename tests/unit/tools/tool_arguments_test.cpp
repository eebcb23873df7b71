/*
 * Runs the command-line parser on short word lists and checks both outcomes: parsed input and
 * output names, or no arguments and an exit status.
 */
#include "tools/lib/tool_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

struct Parsed {
  std::optional<ToolArguments> args;
  // Starts at -1, so a failed parse that left the status untouched would not match the expected 0
  // or 2.
  int exit = -1;
};

Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "qvasm");
  std::vector<char*> argv;
  // Taken after the program name is inserted, since the insertion moves the strings and would
  // leave earlier pointers stale.
  for (std::string& w : words) argv.push_back(w.data());
  Parsed p;
  p.args =
      parseToolArguments(static_cast<int>(argv.size()), argv.data(), "qvasm", "usage\n", p.exit);
  return p;
}

TEST(ToolArguments, OneInputAndAnOutput) {
  Parsed p = parse({"-o", "out.$QV", "in.qvs"});
  ASSERT_TRUE(p.args);
  EXPECT_EQ(p.args->input, "in.qvs");
  EXPECT_EQ(p.args->output, "out.$QV");
  p = parse({"in.qvs"});
  ASSERT_TRUE(p.args);
  EXPECT_EQ(p.args->output, "");
}

TEST(ToolArguments, HelpAndBadUsageGiveTheirStatus) {
  const struct {
    std::vector<std::string> words;
    int exit;
  } cases[] = {{{"--help"}, 0}, {{"in", "-h"}, 0}, {{}, 2},
               {{"a", "b"}, 2}, {{"-x", "in"}, 2}, {{"in", "-o"}, 2}};
  for (const auto& c : cases) {
    Parsed p = parse(c.words);
    EXPECT_FALSE(p.args);
    EXPECT_EQ(p.exit, c.exit) << ::testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace qv
