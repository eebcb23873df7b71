/*
 * Fills a ReplayLog with numbered lines in small pieces, replays it and compares the result with
 * what was written. Each line differs from the others, so a gap, a repeat or a swap shows up.
 * Small limits make the log go to a file or drop its oldest lines early. A replay empties the log,
 * so its size has to be checked first.
 */
#include "host/terminal/replay_log.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string numberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::to_string(i) + "\n";
  return s;
}

std::string replayed(ReplayLog& log) {
  std::string out;
  log.replay([&out](std::string_view s) { out += s; });
  return out;
}

// Written in pieces that cut lines and segments anywhere.
void appendInPieces(ReplayLog& log, const std::string& s, size_t piece) {
  for (size_t at = 0; at < s.size(); at += piece) log.append(std::string_view(s).substr(at, piece));
}

TEST(ReplayLog, WithinTheLimitsEverythingComesBackInOrderEvenFromTheFile) {
  ReplayLog::Limits small;
  // 500 numbered lines are 1892 bytes, far more than 100, and pieces of 7 do not fit evenly into
  // segments of 32.
  small.memory = 100;
  small.segment = 32;
  ReplayLog log(small);
  const std::string all = numberedLines(1, 500);
  appendInPieces(log, all, 7);
  EXPECT_TRUE(log.spilled()) << "past its memory limit the log goes to a file";
  EXPECT_FALSE(log.dropped());
  EXPECT_EQ(replayed(log), all);
  EXPECT_EQ(log.size(), 0u);
  log.append("again\n");
  EXPECT_EQ(replayed(log), "again\n") << "a log replayed is empty and usable";
}

TEST(ReplayLog, PastTheLimitsTheOldestLinesGoAndTheLastLinesStayWhole) {
  struct Case {
    const char* what;
    size_t lines, enough, most;
    int written;
    // A line has at most 6 bytes. In the first case 1000 lines can need 6000, above `enough`, so
    // the line count decides; in the second, 8000 bytes hold some 1300 lines.
    size_t atLeast;  // lines that must come back
  } cases[] = {
      {"bytes beyond enough: kept down to the lines", 1000, 2000, 1 << 20, 20000, 1000},
      {"beyond the most bytes even the lines go", 100000, 2000, 8000, 20000, 1000},
  };
  for (const Case& c : cases) {
    ReplayLog::Limits l;
    l.memory = 512;
    l.segment = 64;
    l.lines = c.lines;
    l.enough = c.enough;
    l.most = c.most;
    ReplayLog log(l);
    const std::string all = numberedLines(1, c.written);
    appendInPieces(log, all, 13);
    EXPECT_TRUE(log.dropped()) << c.what;
    EXPECT_LE(log.size(), c.most) << c.what;
    std::string out = replayed(log);
    ASSERT_FALSE(out.empty()) << c.what;
    // A tail of what was written that starts at a line's start.
    ASSERT_GE(all.size(), out.size()) << c.what;
    EXPECT_EQ(all.substr(all.size() - out.size()), out) << c.what;
    EXPECT_EQ(all[all.size() - out.size() - 1], '\n') << c.what;
    EXPECT_GE(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), c.atLeast) << c.what;
    EXPECT_LE(out.size(), c.most) << c.what;
  }
}

TEST(ReplayLog, ASegmentEndingALineIsNotCutAfterADrop) {
  ReplayLog::Limits l;
  l.memory = 1 << 20;
  l.segment = 4;
  l.lines = 2;
  l.enough = 8;
  ReplayLog log(l);
  // Each segment of 4 bytes ends a line. The last two make exactly 2 lines and 8 bytes, so `ccc`
  // has to stay.
  for (const char* s : {"aaa\n", "bbb\n", "ccc\n", "ddd\n"}) log.append(s);
  EXPECT_TRUE(log.dropped());
  EXPECT_EQ(replayed(log), "ccc\nddd\n");
}

}  // namespace
}  // namespace qv
