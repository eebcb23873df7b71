// The BASIC manual's list of reserved words against the compiler's keyword
// table: the same words, each refused as a name, and the words the manual
// says stay free are free.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "compiler/keywords.h"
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

TEST(ReservedWordsDoc, TheManualsListIsTheKeywordTablesReservedWords) {
  const std::set<std::string> words = listedWords();
  ASSERT_FALSE(words.empty()) << "no list under \"Reserved words\" in docs/basic.md";
  EXPECT_EQ(words, reservedWords());
  for (const std::string& word : words) EXPECT_FALSE(usableAsName(word)) << word;

  // The other words of two-word statements, and a reserved name without its $.
  for (const char* free : {"KEEP", "OFF", "PLAIN", "LOCK", "LEFT", "FIELD"})
    EXPECT_TRUE(usableAsName(free)) << free;
}

// Every word the table calls a statement or a block's word is one the parser
// reads: alone on a line it is never taken for something else.
TEST(KeywordTable, EveryStatementWordHasItsStatement) {
  for (const Keyword& k : keywords()) {
    if (k.kind == KeywordKind::SecondWord || k.kind == KeywordKind::Operator ||
        k.kind == KeywordKind::Function)
      continue;
    auto result = compile(std::string(k.words) + "\n");
    for (const Diagnostic& d : result.diagnostics.all()) {
      EXPECT_EQ(d.message.find("unknown statement"), std::string::npos) << k.words;
      EXPECT_EQ(d.message.find("expected a statement"), std::string::npos) << k.words;
      EXPECT_EQ(d.message.find(" after "), std::string::npos) << k.words << ": " << d.message;
    }
  }
}

}  // namespace
}  // namespace qv::basic
