// The statements that change a string variable's text where it lies: append,
// splice, lowerCase, upperCase and replaceAll.
//
// Each takes its destination as a reference cell. When the destination holds a
// number, the statement works on the number's text in a temporary and then
// moves that text into the destination, which becomes a string; so a failure
// while growing (error 3) leaves the destination as it was. The text grows and
// shrinks in place with resizeString; its address is taken from the tracked
// address afterwards. Source texts are copied before the heap can move (they
// may be the destination itself), except by append, which locates its source
// again after the resize.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/expr/string_search.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr int64_t kLongestString = 0xFFFF;
constexpr uint16_t kLongestPattern = 32767;  // replaceAll's search and replacement texts

struct Destination {
  uint8_t variable = 0;  // what the reference cell named
  int16_t index = -1;
  TextArgument text;  // where the text being changed lies now
  bool heldNumber() const { return text.variable != variable || text.index != index; }
};

bool popDestination(Kernel& k, Destination& d) {
  if (!popTextArgument(k, d.text)) return false;
  if (k.stack.sourceVariable == kNoReference) return fail(k, err::kInternalMemoryCorrupt);
  d.variable = static_cast<uint8_t>(k.stack.sourceVariable);
  d.index = k.stack.sourceIndex;
  return true;
}

// A number's text, changed in its temporary, becomes the destination's value.
bool settle(Kernel& k, const Destination& d) {
  if (!d.heldNumber()) return true;
  return adoptTemporary(k, d.variable, d.index, d.text.variable);
}

// Resizes the destination's text; its bytes are then at the returned pointer.
uint8_t* resizeText(Kernel& k, const Destination& d, int64_t newLength) {
  if (newLength > kLongestString) {
    fail(k, err::kOutOfMemory);
    return nullptr;
  }
  if (!resizeString(k, d.text.variable, d.text.index, static_cast<uint16_t>(newLength)))
    return nullptr;
  return dataAt(k, k.vars.trackedAddress);
}

// Adds `delta` to every byte from `low` to `high` of the destination's text.
void changeCase(Kernel& k, uint8_t low, uint8_t high, int delta) {
  Destination d;
  if (!popDestination(k, d)) return;
  if (d.text.length > 0) {
    VariableValue v;
    if (!readValue(k, d.text.variable, d.text.index, v)) return;
    uint8_t* bytes = dataAt(k, v.address);
    for (uint16_t i = 0; i < v.length; ++i)
      if (bytes[i] >= low && bytes[i] <= high) bytes[i] = static_cast<uint8_t>(bytes[i] + delta);
  }
  settle(k, d);
}

// The text with every occurrence of `search` replaced, found by scanning from
// the last character to the first: a match is replaced and the scan goes on
// before it, so occurrences overlapping a replaced one are skipped.
std::string replacedFromTheBack(std::string_view text, std::string_view search,
                                std::string_view replacement) {
  std::vector<size_t> found;  // descending
  for (int64_t at = static_cast<int64_t>(text.size()) - static_cast<int64_t>(search.size());
       at >= 0;) {
    if (text.compare(static_cast<size_t>(at), search.size(), search) == 0) {
      found.push_back(static_cast<size_t>(at));
      at -= static_cast<int64_t>(search.size());
    } else {
      --at;
    }
  }
  std::string result;
  size_t from = 0;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    result.append(text.substr(from, *it - from));
    result.append(replacement);
    from = *it + search.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace

// reference D, text R: D followed by R.
void opAppend(Kernel& k) {
  TextArgument r;
  Destination d;
  if (!popTextArgument(k, r) || !popDestination(k, d)) return;
  const uint16_t oldLength = d.text.length;
  uint8_t* bytes = resizeText(k, d, int64_t{oldLength} + r.length);
  if (!bytes) return;
  // R is located again: the resize may have moved it. When R is D itself, its
  // text is the unchanged first part of D.
  if (r.length) std::memmove(bytes + oldLength, textOf(k, r).data(), r.length);
  settle(k, d);
}

// reference D, position p, count n, text R: n characters of D from p become R.
// A negative p counts from the end; p is then kept within 1 to length + 1, and
// n to the characters that exist from p on.
void opSplice(Kernel& k) {
  TextArgument r;
  uint16_t count = 0;
  int32_t position = 0;
  Destination d;
  if (!popTextArgument(k, r) || !popCount(k, count) || !popLong(k, position) ||
      !popDestination(k, d))
    return;
  const std::string insert(textOf(k, r));
  const int64_t length = d.text.length;
  int64_t p = position;
  if (p < 0) p = length + p + 1;
  if (p < 1) p = 1;
  if (p > length) p = length + 1;
  const int64_t n = std::min<int64_t>(count, length - p + 1);
  const int64_t newLength = length - n + static_cast<int64_t>(insert.size());
  const size_t at = static_cast<size_t>(p - 1);
  const size_t tail = static_cast<size_t>(length - p - n + 1);
  const size_t tailFrom = at + static_cast<size_t>(n);
  const size_t tailTo = at + insert.size();
  if (newLength < length) {
    // Shrinking: the tail moves left while the bytes are still owned.
    VariableValue v;
    if (!readValue(k, d.text.variable, d.text.index, v)) return;
    uint8_t* bytes = dataAt(k, v.address);
    std::memmove(bytes + tailTo, bytes + tailFrom, tail);
  }
  uint8_t* bytes = resizeText(k, d, newLength);
  if (!bytes) return;
  if (newLength > length) std::memmove(bytes + tailTo, bytes + tailFrom, tail);
  std::memcpy(bytes + at, insert.data(), insert.size());
  settle(k, d);
}

void opLowerCase(Kernel& k) {
  changeCase(k, 'A', 'Z', 'a' - 'A');
}
void opUpperCase(Kernel& k) {
  changeCase(k, 'a', 'z', 'A' - 'a');
}

// search S, replacement R, reference D: every occurrence of S in D becomes R.
// The count of non-overlapping occurrences from the front sets the new length;
// nothing changes when it is 0, so a D holding a number keeps it.
void opReplaceAll(Kernel& k) {
  Destination d;
  TextArgument r, s;
  if (!popDestination(k, d) || !popTextArgument(k, r) || !popTextArgument(k, s)) return;
  if (r.length > kLongestPattern || s.length > kLongestPattern)
    return void(fail(k, err::kInvalidOperation));
  const std::string search(textOf(k, s));
  const std::string replacement(textOf(k, r));
  const std::string text(textOf(k, d.text));
  const uint32_t count = countOccurrences(text, search);
  if (count == 0) return;
  const int64_t newLength = static_cast<int64_t>(text.size()) +
                            int64_t{count} * (static_cast<int64_t>(replacement.size()) -
                                              static_cast<int64_t>(search.size()));
  if (newLength > kLongestString) return void(fail(k, err::kOutOfMemory));
  const std::string result = replacedFromTheBack(text, search, replacement);
  uint8_t* bytes = resizeText(k, d, static_cast<int64_t>(result.size()));
  if (!bytes) return;
  std::memcpy(bytes, result.data(), result.size());
  settle(k, d);
}

}  // namespace qv
