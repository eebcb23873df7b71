// Runs the program fixtures of tests/golden/screen through the headless host
// and compares the display cell for cell: the characters with the fixture's
// last 25 `; expect:` lines (which the golden runner also checks as text),
// the attributes with its `; attrs:` lines:
//
//   ; attrs: TEXT        one row, one character per cell: '.' is attribute 07,
//                        other characters are named by legend lines
//   ; legend: C=HH ...   attribute HH (hex) is shown as character C
//
// Set QV_SHOW_SCREEN=1 to print each fixture's display in this form.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "tools/lib/assembler.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 25, kColumns = 80;

struct ScreenExpectation {
  std::string keys;
  std::vector<std::string> expect;  // every expect line; the screen is the last 25
  std::vector<std::string> attrs;
  std::map<uint8_t, char> legend;
};

std::string directive(const std::string& line, const char* name, bool& found) {
  const std::string prefix = std::string("; ") + name + ":";
  found = line.rfind(prefix, 0) == 0;
  if (!found) return {};
  std::string v = line.substr(prefix.size());
  if (!v.empty() && v[0] == ' ') v.erase(0, 1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
  return v;
}

ScreenExpectation parse(const std::string& source) {
  ScreenExpectation e;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    bool found = false;
    std::string v = directive(line, "keys", found);
    if (found) e.keys += v;
    v = directive(line, "expect", found);
    if (found) e.expect.push_back(v);
    v = directive(line, "attrs", found);
    if (found) e.attrs.push_back(v);
    v = directive(line, "legend", found);
    if (!found) continue;
    std::istringstream items(v);
    for (std::string item; items >> item;)
      if (item.size() == 4 && item[1] == '=')
        e.legend[static_cast<uint8_t>(std::stoi(item.substr(2), nullptr, 16))] = item[0];
  }
  return e;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 4000 bytes of the display at the end of a headless run of `program`.
std::string headlessCells(const fs::path& dir, const std::vector<uint8_t>& program,
                          const std::string& keys) {
  fs::create_directories(dir);
  std::ofstream(dir / "PROG.$QV", std::ios::binary)
      .write(reinterpret_cast<const char*>(program.data()),
             static_cast<std::streamsize>(program.size()));
  const fs::path cells = dir / "cells.bin";
  std::string cmd = "cd '" + dir.string() +
                    "' && '" QV_BINARY_DIR "/qvrt' --headless --drive 'C=" + dir.string() +
                    "' --dump-cells '" + cells.string() + "'";
  if (!keys.empty()) cmd += " --keys '" + keys + "'";
  cmd += " -- PROG >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return slurp(cells);
}

std::string textRow(const std::string& cells, int row) {
  std::string bytes;
  for (int c = 0; c < kColumns; ++c) bytes.push_back(cells[(row * kColumns + c) * 2]);
  std::string text = cp437::toUtf8(bytes);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string attrRow(const std::string& cells, int row, const std::map<uint8_t, char>& legend) {
  std::string s;
  for (int c = 0; c < kColumns; ++c) {
    const auto a = static_cast<uint8_t>(cells[(row * kColumns + c) * 2 + 1]);
    auto it = legend.find(a);
    s.push_back(a == 0x07 ? '.' : it != legend.end() ? it->second : '?');
  }
  return s;
}

TEST(ScreenFixtures, EveryFixtureShowsItsCells) {
  const fs::path source = fs::path(QV_SOURCE_DIR) / "tests/golden/screen";
  const fs::path work = fs::temp_directory_path() / ("qv-screen-" + std::to_string(::getpid()));
  int count = 0;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() != ".qvs") continue;
    const std::string text = slurp(entry.path());
    const ScreenExpectation e = parse(text);
    if (e.attrs.empty()) continue;
    ++count;
    const std::string name = entry.path().filename().string();
    AsmOutput program = assemble(text, name);
    ASSERT_TRUE(program.ok()) << name;
    const std::string cells = headlessCells(work / name, program.program, e.keys);
    ASSERT_EQ(cells.size(), size_t{kRows * kColumns * 2}) << name;
    if (std::getenv("QV_SHOW_SCREEN")) {
      std::printf("%s\n", name.c_str());
      for (int y = 0; y < kRows; ++y) std::printf("; expect: %s\n", textRow(cells, y).c_str());
      for (int y = 0; y < kRows; ++y)
        std::printf("; attrs: %s\n", attrRow(cells, y, e.legend).c_str());
    }
    if (e.expect.size() < size_t{kRows}) {
      ADD_FAILURE() << name << ": fewer than 25 expect lines";
      continue;
    }
    const size_t first = e.expect.size() - kRows;
    for (int y = 0; y < kRows; ++y) {
      EXPECT_EQ(textRow(cells, y), e.expect[first + y]) << name << ": row " << y;
      if (y < static_cast<int>(e.attrs.size())) {
        EXPECT_EQ(attrRow(cells, y, e.legend), e.attrs[y]) << name << ": attributes of row " << y;
      }
    }
  }
  fs::remove_all(work);
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace qv::test
