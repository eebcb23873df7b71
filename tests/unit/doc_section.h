// One section of a document of the project, for the tests that hold a
// document's tables to the code they describe.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

// The text under the heading "## `title`" of `file` (relative to the source
// tree) up to the next heading of that level; empty when there is none.
inline std::string docSection(const std::string& file, const std::string& title) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + file);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::string heading = "\n## " + title + "\n";
  const size_t start = text.find(heading);
  if (start == std::string::npos) return {};
  const size_t from = start + heading.size();
  const size_t end = text.find("\n## ", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The cells of a table row "| a | b |", trimmed; empty for any other line.
inline std::vector<std::string> tableCells(const std::string& line) {
  std::vector<std::string> cells;
  if (line.empty() || line.front() != '|') return cells;
  size_t from = 1;
  for (size_t bar = line.find('|', from); bar != std::string::npos;
       from = bar + 1, bar = line.find('|', from)) {
    std::string cell = line.substr(from, bar - from);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
  }
  return cells;
}

}  // namespace qv::test
