// The table of run-time errors in the BASIC manual against the kernel's error
// table: the same messages and the same trappability, every message listed.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "kernel/core/errors.h"
#include "tests/unit/doc_section.h"

namespace qv::test {
namespace {

TEST(ErrorDoc, TheManualsTableIsTheKernelsTable) {
  const std::string section = docSection("docs/basic.md", "Run-time errors");
  ASSERT_FALSE(section.empty()) << "no section \"Run-time errors\" in docs/basic.md";
  std::set<int> listed;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> cells = tableCells(line);
    if (cells.size() < 3 || cells[0].empty() || !std::isdigit(uint8_t(cells[0][0]))) continue;
    const int code = std::stoi(cells[0]);
    ASSERT_LT(code, kErrorCount) << line;
    EXPECT_TRUE(listed.insert(code).second) << "code " << code << " listed twice";
    const ErrorInfo& info = kErrorTable[code];
    EXPECT_EQ(cells[1], info.message.empty() ? "(no text)" : std::string(info.message))
        << "code " << code;
    EXPECT_EQ(cells[2], info.trappable ? "yes" : "no") << "code " << code;
  }
  for (int code = 1; code < kErrorCount; ++code) {
    if (kErrorTable[code].message.empty()) continue;
    EXPECT_TRUE(listed.count(code)) << "code " << code << " is missing from the manual";
  }
}

}  // namespace
}  // namespace qv::test
