// The compiler's bounds on hostile sizes: nesting deeper than its stack
// allows, lines with thousands of errors, and sources far beyond what a
// program body holds are each reported, briefly, instead of crashing or
// growing without end.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"

namespace qv::basic {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Limits, DeepNestingIsOneErrorAtItsPlace) {
  const int n = 20000;
  struct Case {
    std::string source;
    int column;  // of the level past the limit: each statement and expression is one
  };
  const Case kCases[] = {
      {repeat("IF 1 THEN ", n) + "PRINT 1", 4994},
      {"PRINT " + repeat("(", n) + "1" + repeat(")", n), 506},
      {"PRINT " + repeat("MID$(", n) + "\"a\"" + repeat(", 1)", n), 2502},
      {"PRINT " + repeat("-", n) + "1", 505},
      {"PRINT " + repeat("NOT ", n) + "1", 2003},
      {"PRINT 2" + repeat("^-2", n), 1503},
      {"IF 1 THEN PRINT 1" + repeat(" ELSE IF 1 THEN PRINT 1", n), 11471},
      {"x = LEN(" + repeat("UCASE$(", n) + "\"a\"" + repeat(")", n) + ")", 3495},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source.substr(0, 40));
    CompileResult r = compile(c.source + "\nPRINT (\n");
    ASSERT_EQ(r.diagnostics.all().size(), 2u);
    const Diagnostic& d = r.diagnostics.all()[0];
    EXPECT_EQ(d.message, "nested too deeply: at most 500 levels");
    EXPECT_EQ(d.at.line, 1);
    EXPECT_EQ(d.at.column, c.column);
    EXPECT_EQ(r.diagnostics.all()[1].at.line, 2);  // the next line is read as usual
  }
  // Just within the limit, nesting compiles.
  EXPECT_TRUE(compile("PRINT " + repeat("(", 490) + "1" + repeat(")", 490) + "\n").ok());
  EXPECT_TRUE(compile(repeat("IF 1 THEN ", 490) + "PRINT 1\n").ok());
}

TEST(Limits, ErrorsStopAfterAHundred) {
  for (const std::string& source :
       {"PRINT 1 " + repeat("@ ", 20000) + "\n", repeat("PRINT (:", 20000) + "\n",
        repeat("x =\n", 20000) + "GOTO nowhere\n"}) {
    CompileResult r = compile(source);
    ASSERT_EQ(r.diagnostics.all().size(), 101u);
    EXPECT_EQ(r.diagnostics.errorCount(), 101);
    EXPECT_EQ(r.diagnostics.all().back().message, "too many errors; stopping");
    for (const Diagnostic& d : r.diagnostics.all())
      EXPECT_LT(renderDiagnostic(d, "f.bas", source).size(), 300u);
  }
}

// A long line is shown as a window around the caret, cut with "..." on the
// sides where text is left out; the caret stays under its character.
TEST(Limits, LongLinesAreCutAroundTheCaret) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
  auto render = [&](int column) {
    return renderDiagnostic({{1, column}, false, "m"}, "f.bas", line + "\n");
  };
  EXPECT_EQ(render(10), "f.bas:1:10: error: m\n  " + line.substr(0, 100) + "...\n  " +
                            std::string(9, ' ') + "^\n");
  EXPECT_EQ(render(150), "f.bas:1:150: error: m\n  ..." + line.substr(99, 100) + "...\n  " +
                             std::string(3 + 50, ' ') + "^\n");
  EXPECT_EQ(render(300), "f.bas:1:300: error: m\n  ..." + line.substr(200) + "\n  " +
                             std::string(3 + 99, ' ') + "^\n");
  EXPECT_EQ(render(301), "f.bas:1:301: error: m\n  ..." + line.substr(200) + "\n  " +
                             std::string(3 + 100, ' ') + "^\n");
  std::string shortLine = "\tPRINT (";
  EXPECT_EQ(renderDiagnostic({{1, 9}, false, "m"}, "f.bas", shortLine),
            "f.bas:1:9: error: m\n  \tPRINT (\n  \t       ^\n");
}

// Once the code passes what a body holds, the rest is not compiled: the one
// error names the line where that happened, far before the end.
TEST(Limits, ASourceFarBeyondTheBodyStopsWhereItPassesIt) {
  std::string source;
  for (int i = 0; i < 200000; ++i) source += "PRINT \"line\"; " + std::to_string(i) + "\n";
  source += "GOTO nowhere\n";
  CompileResult r = compile(source);
  ASSERT_EQ(r.diagnostics.all().size(), 1u);
  EXPECT_TRUE(r.diagnostics.all()[0].message.starts_with("the program is too large"));
  EXPECT_LT(r.diagnostics.all()[0].at.line, 20000);
  EXPECT_TRUE(r.program.empty());
}

// A text's length takes one byte: a longer one is the source's error, at the
// text, whether written in place or given to a constant.
TEST(Limits, ATextBeyond255IsAnErrorAtTheText) {
  const std::string text = "\"" + std::string(256, 'x') + "\"";
  for (const std::string& source :
       {"PRINT " + text + "\n", "CONST a$ = " + text + "\nPRINT a$\n"}) {
    CompileResult r = compile(source);
    ASSERT_EQ(r.diagnostics.all().size(), 1u) << source;
    const Diagnostic& d = r.diagnostics.all()[0];
    EXPECT_EQ(d.message, "a string literal holds at most 255 characters");
    EXPECT_EQ(d.at.line, 1);
    EXPECT_EQ(d.at.column, static_cast<int>(source.find('"')) + 1);
  }
  EXPECT_TRUE(compile("CONST a$ = \"" + std::string(255, 'x') + "\"\nPRINT a$\n").ok());
}

}  // namespace
}  // namespace qv::basic
