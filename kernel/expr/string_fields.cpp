// Searching, trimming and splitting texts: findOccurrence, countOccurrences,
// trimLeft, trimRight, squeeze, field and the auxiliary results.
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/core/dispatch.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/expr/string_search.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

// Pushes a position or count that fits 16 bits unsigned, as pushUnsigned does.
bool pushPosition(Kernel& k, uint32_t value) {
  return pushUnsigned(k, static_cast<uint16_t>(value));
}

}  // namespace

uint32_t countOccurrences(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty()) return 0;
  uint32_t count = 0;
  for (size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size()))
    ++count;
  return count;
}

// text, pattern, n -> the position of the n-th occurrence, overlapping ones
// counted; 0 when there is none, when n is 0 or either text is empty.
void opFindOccurrence(Kernel& k) {
  uint16_t n = 0;
  TextArgument text, pattern;
  if (!popCount(k, n) || !popTextArgument(k, pattern) || !popTextArgument(k, text)) return;
  const std::string_view t = textOf(k, text);
  const std::string_view p = textOf(k, pattern);
  uint32_t position = 0;
  if (n > 0 && !p.empty()) {
    uint16_t seen = 0;
    for (size_t at = t.find(p); at != std::string_view::npos; at = t.find(p, at + 1)) {
      if (++seen == n) {
        position = static_cast<uint32_t>(at + 1);
        break;
      }
    }
  }
  pushPosition(k, position);
}

void opCountOccurrences(Kernel& k) {
  TextArgument text, pattern;
  if (!popTextArgument(k, pattern) || !popTextArgument(k, text)) return;
  pushPosition(k, countOccurrences(textOf(k, text), textOf(k, pattern)));
}

// Only the space character counts as blank.
void opTrimLeft(Kernel& k) {
  TextArgument text;
  if (!popTextArgument(k, text)) return;
  std::string_view t = textOf(k, text);
  const size_t first = t.find_first_not_of(' ');
  pushText(k, first == std::string_view::npos ? std::string() : std::string(t.substr(first)));
}

void opTrimRight(Kernel& k) {
  TextArgument text;
  if (!popTextArgument(k, text)) return;
  std::string_view t = textOf(k, text);
  const size_t last = t.find_last_not_of(' ');
  pushText(k, last == std::string_view::npos ? std::string() : std::string(t.substr(0, last + 1)));
}

// Leading and trailing spaces removed, inner runs of spaces made one.
void opSqueeze(Kernel& k) {
  TextArgument text;
  if (!popTextArgument(k, text)) return;
  std::string result;
  bool pendingSpace = false;
  for (const char c : textOf(k, text)) {
    if (c == ' ') {
      pendingSpace = !result.empty();
      continue;
    }
    if (pendingSpace) result += ' ';
    pendingSpace = false;
    result += c;
  }
  pushText(k, result);
}

// text, delimiter, n -> the n-th piece of text split at the first character of
// the delimiter text (an empty delimiter text splits nowhere). The auxiliary
// results get the positions of the piece's first and last characters; a piece
// that does not exist runs from 2 to 1.
void opField(Kernel& k) {
  uint16_t n = 0;
  TextArgument text, delimiter;
  if (!popCount(k, n) || !popTextArgument(k, delimiter) || !popTextArgument(k, text)) return;
  const std::string_view t = textOf(k, text);
  const std::string_view d = textOf(k, delimiter);
  size_t first = 1, last = 0;  // 1-based; last = first - 1 for an empty piece
  bool found = n > 0;
  if (found) {
    size_t start = 0;  // 0-based start of the piece
    for (uint16_t i = 1; i < n && found; ++i) {
      const size_t at = d.empty() ? std::string_view::npos : t.find(d[0], start);
      if (at == std::string_view::npos)
        found = false;
      else
        start = at + 1;
    }
    if (found) {
      const size_t end = d.empty() ? std::string_view::npos : t.find(d[0], start);
      first = start + 1;
      last = (end == std::string_view::npos ? t.size() : end);
    }
  }
  if (!found) {
    first = 2;
    last = 1;
  }
  k.expr.auxResult1 = static_cast<uint16_t>(first);
  k.expr.auxResult2 = static_cast<uint16_t>(last);
  pushText(k, found ? std::string(t.substr(first - 1, last + 1 - first)) : std::string());
}

void opAuxResult1(Kernel& k) {
  pushUnsignedLong(k, k.expr.auxResult1);
}
void opAuxResult2(Kernel& k) {
  pushUnsignedLong(k, k.expr.auxResult2);
}

}  // namespace qv
