/*
 * Checks that questions to the terminal are lifted out of an output stream while the other bytes
 * pass through, and that replies noted earlier answer some of those questions. The scanner tests
 * feed one QueryScanner its reads in order, collect what passes in rest, then call release for
 * what it still holds back; the two together must give the expected text. The facts test calls
 * note before it expects answers, and an empty string from answerTo means that none is kept.
 */
#include "host/terminal/terminal_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using Kind = TerminalQuery::Kind;

struct Found {
  std::string rest;
  std::vector<std::pair<Kind, std::string>> queries;
};

// The output scanned in two reads cut at `cut`.
Found scanCut(const std::string& out, size_t cut) {
  QueryScanner scanner;
  Found f;
  for (std::string_view part :
       {std::string_view(out).substr(0, cut), std::string_view(out).substr(cut)})
    for (const TerminalQuery& q : scanner.scan(part, f.rest)) {
      EXPECT_LE(q.end, part.size());
      // The end of a query is an offset into the read that completes it, not into the whole
      // output. A query cut in two began in an earlier read, so only its last byte can be compared
      // here.
      EXPECT_EQ(q.bytes.back(), part[q.end - 1]) << "a query ends where it says";
      f.queries.emplace_back(q.kind, q.bytes);
    }
  f.rest += scanner.release();
  return f;
}

TEST(TerminalQueries, QueriesAreTakenOutOfTheOutputWhereverAReadCutsThem) {
  const Kind cpr = Kind::CursorPosition, term = Kind::Terminal;
  struct Case {
    std::string out, rest;
    std::vector<std::pair<Kind, std::string>> queries;
  } cases[] = {
      {"ab\x1b[6ncd", "abcd", {{cpr, "\x1b[6n"}}},
      {"\x1b[c\x1b[0c\x1b[>c\x1b[>0c\x1b[=c",
       "",
       {{term, "\x1b[c"},
        {term, "\x1b[0c"},
        {term, "\x1b[>c"},
        {term, "\x1b[>0c"},
        {term, "\x1b[=c"}}},
      {"x\x1b[>q\x1b[5n\x1b[?2004$p\x1b[18t",
       "x",
       {{term, "\x1b[>q"}, {term, "\x1b[5n"}, {term, "\x1b[?2004$p"}, {term, "\x1b[18t"}}},
      {"\x1b]11;?\x07\x1b]4;1;?\x1b\\\x1bP$qm\x1b\\\x1bP+q544e\x1b\\",
       "",
       {{term, "\x1b]11;?\x07"},
        {term, "\x1b]4;1;?\x1b\\"},
        {term, "\x1bP$qm\x1b\\"},
        {term, "\x1bP+q544e\x1b\\"}}},
      // Sequences that ask nothing stay, in order.
      {"\x1b[1;31mred\x1b[0m\x1b[2J\x1b[?1049h\x1b]2;title\x07\x1b]11;#000000\x07\x1b[8;24;80t\x1b("
       "0q",
       "\x1b[1;31mred\x1b[0m\x1b[2J\x1b[?1049h\x1b]2;title\x07\x1b]11;#000000\x07\x1b[8;24;80t\x1b("
       "0q",
       {}},
      {"\x1b\x1b[6n\x1b", "\x1b\x1b", {{cpr, "\x1b[6n"}}},
      {"\x1b[6;6n\x1b[?6n\x1b[1c", "\x1b[6;6n\x1b[?6n\x1b[1c", {}},
  };
  for (const Case& c : cases)
    for (size_t cut = 0; cut <= c.out.size(); ++cut) {
      // The cut runs from 0 to the full size, so an empty first read and an empty second one are
      // tried too.
      Found f = scanCut(c.out, cut);
      EXPECT_EQ(f.rest, c.rest) << testing::PrintToString(c.out) << " cut at " << cut;
      EXPECT_EQ(f.queries, c.queries) << testing::PrintToString(c.out) << " cut at " << cut;
    }
}

TEST(TerminalQueries, TheTerminalsWordOnItselfIsKeptForTheSameQuestion) {
  TerminalFacts facts;
  for (const char* q : {"\x1b[c", "\x1b[>c", "\x1b[=c", "\x1b[>q"})
    EXPECT_EQ(facts.answerTo(q), "");
  for (const char* a :
       {"\x1b[?62;22c", "\x1b[>41;380;0c", "\x1bP!|00000000\x1b\\", "\x1bP>|term 1.0\x1b\\",
        "\x1b[?2004;2$y", "\x1b[0n", "\x1b]11;rgb:0000/0000/0000\x07", "\x1bP1$r0m\x1b\\"})
    facts.note(a);
  struct Case {
    const char* query;
    const char* answer;
  } cases[] = {
      {"\x1b[c", "\x1b[?62;22c"},
      {"\x1b[0c", "\x1b[?62;22c"},
      {"\x1b[>c", "\x1b[>41;380;0c"},
      {"\x1b[>0c", "\x1b[>41;380;0c"},
      {"\x1b[=c", "\x1bP!|00000000\x1b\\"},
      {"\x1b[>q", "\x1bP>|term 1.0\x1b\\"},
      // What may change is asked each time.
      {"\x1b[?2004$p", ""},
      {"\x1b[5n", ""},
      {"\x1b]11;?\x07", ""},
      {"\x1bP$qm\x1b\\", ""},
  };
  // Skipping the escape byte keeps a failure message from sending the query to the terminal that
  // shows it.
  for (const Case& c : cases) EXPECT_EQ(facts.answerTo(c.query), c.answer) << c.query + 1;
}

TEST(TerminalQueries, AnEndlessStringIsPassedOnNotHeld) {
  QueryScanner scanner;
  std::string rest;
  const std::string out = "\x1b]52;c;" + std::string(10000, 'A');
  EXPECT_TRUE(scanner.scan(out, rest).empty());
  EXPECT_EQ(rest + scanner.release(), out);
  // rest still holds only what scan passed on, since the line above appended to a temporary. Of
  // 10007 bytes at least 5911 must have gone through before release.
  EXPECT_GE(rest.size(), out.size() - 4096) << "at most a little is kept back";
}

}  // namespace
}  // namespace qv
