// The BASIC manual's list of reserved words against the compiler: every word
// listed is refused as a name, every built-in's first word is listed, and the
// words the manual says stay free are free.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "compiler/builtins.h"
#include "compiler/compiler.h"
#include "tests/unit/doc_section.h"

namespace qv::basic {
namespace {

// The words of the list: each `WORD` on the lines that start with one.
std::set<std::string> listedWords() {
  std::set<std::string> words;
  std::istringstream lines(test::docSection("docs/basic.md", "Reserved words"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with('`')) continue;
    for (size_t open = line.find('`'); open != std::string::npos;
         open = line.find('`', line.find('`', open + 1) + 1))
      words.insert(line.substr(open + 1, line.find('`', open + 1) - open - 1));
  }
  return words;
}

bool usableAsName(const std::string& word) {
  return compile("DIM " + word + "(3)\n" + word + "(1) = 2\n").ok();
}

TEST(ReservedWordsDoc, TheManualsListIsWhatTheCompilerRefuses) {
  const std::set<std::string> words = listedWords();
  ASSERT_FALSE(words.empty()) << "no list under \"Reserved words\" in docs/basic.md";
  for (const std::string& word : words) EXPECT_FALSE(usableAsName(word)) << word;

  auto firstWord = [](std::string_view name) {
    return std::string(name.substr(0, name.find(' ')));
  };
  for (const Builtin& b : builtinFunctions()) EXPECT_TRUE(words.count(firstWord(b.name))) << b.name;
  for (const Builtin& b : builtinStatements())
    EXPECT_TRUE(words.count(firstWord(b.name))) << b.name;
  for (const InPlaceFunction& f : inPlaceFunctions()) EXPECT_TRUE(words.count(std::string(f.name)));

  // The other words of two-word statements, and a reserved name without its $.
  for (const char* free : {"KEEP", "OFF", "PLAIN", "LOCK", "LEFT"})
    EXPECT_TRUE(usableAsName(free)) << free;
}

}  // namespace
}  // namespace qv::basic
