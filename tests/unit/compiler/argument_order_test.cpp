// Every built-in function and statement runs each argument once, in the order
// written, whatever its code does with the values: each argument reads a key
// of its own (WAITKEY$, INKEY$, NEXTFILE$), and the compiled code must call
// each of those once, in that order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/builtins.h"
#include "compiler/compiler.h"

namespace qv::basic {
namespace {

// The argument at `position` of a kind: an expression that calls its own marker.
std::string argument(char kind, size_t position) {
  static const char* const kMarkers[] = {"WAITKEY$", "INKEY$", "NEXTFILE$"};
  const std::string marker = position < 3 ? kMarkers[position] : "WAITKEY$";
  switch (kind) {
    case 'v': return "v" + std::to_string(position);
    case 'n':
    case 't': return "LEN(" + marker + ")";
    default: return marker;
  }
}

// The markers' opcodes in the order the code calls them.
std::vector<std::string> markerCalls(const std::string& assembly) {
  std::vector<std::string> calls;
  std::istringstream in(assembly);
  for (std::string line; std::getline(in, line);)
    if (line == "waitKey" || line == "readKey" || line == "nextDirectoryEntry")
      calls.push_back(line);
  return calls;
}

void expectEachOnceInOrder(const std::string& source, std::string_view args) {
  SCOPED_TRACE(source);
  CompileResult r = compile(source + "\n", {.lineNumbers = false});
  ASSERT_TRUE(r.ok()) << (r.diagnostics.all().empty() ? "" : r.diagnostics.all()[0].message);
  static const char* const kOps[] = {"waitKey", "readKey", "nextDirectoryEntry"};
  std::vector<std::string> expected;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] != 'v') expected.push_back(i < 3 ? kOps[i] : "waitKey");
  EXPECT_EQ(markerCalls(r.assembly), expected) << r.assembly;
}

std::string call(std::string_view name, std::string_view kinds, bool statement) {
  std::string text(name);
  text += statement ? " " : "(";
  for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + argument(kinds[i], i);
  if (!statement) text += ")";
  return text;
}

TEST(ArgumentOrder, EveryBuiltinFunctionRunsEachArgumentOnceInOrder) {
  for (const Builtin& f : builtinFunctions())
    if (!f.args.empty()) expectEachOnceInOrder("x = " + call(f.name, f.args, false), f.args);
}

TEST(ArgumentOrder, EveryPlainStatementRunsEachArgumentOnceInOrder) {
  for (const Builtin& s : builtinStatements())
    if (!s.args.empty()) expectEachOnceInOrder(call(s.name, s.args, true), s.args);
}

// The forms whose code depends on an argument's kind, and MID$ = without a count.
TEST(ArgumentOrder, LayoutsChosenByKindRunEachArgumentOnceInOrder) {
  const std::pair<std::string, std::string> kCases[] = {
      {"x = STRING$(LEN(WAITKEY$), LEN(INKEY$))", "nn"},
      {"x = STRING$(LEN(WAITKEY$), INKEY$)", "ns"},
      {"x = STRING$(LEN(WAITKEY$), IIF(LEN(INKEY$), 42, NEXTFILE$))", "nxx"},
      {"a$ = \"abc\": MID$(a$, LEN(WAITKEY$)) = INKEY$", "ns"},
      {"a$ = \"abc\": MID$(a$, LEN(WAITKEY$), LEN(INKEY$)) = NEXTFILE$", "nns"},
  };
  for (const auto& [source, args] : kCases) expectEachOnceInOrder(source, args);
}

}  // namespace
}  // namespace qv::basic
