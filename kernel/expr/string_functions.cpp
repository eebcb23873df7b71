// The string operators and functions that build texts: concatenation,
// substrings, characters and codes, length, repetition and quoting. Results go
// into new temporaries; arguments are located again after every pop, since a
// number popped as text takes a temporary and may move the heap.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/expr/string_arguments.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr uint16_t kLargestCode = 255;
constexpr int64_t kLongestString = 0xFFFF;

// A length popped with popLong: negative counts as 0, 65536 and more is error 10.
bool popLength(Kernel& k, uint16_t& length) {
  int32_t n = 0;
  if (!popLong(k, n)) return false;
  if (n >= 0x10000) return fail(k, err::kInvalidOperation);
  length = static_cast<uint16_t>(n < 0 ? 0 : n);
  return true;
}

bool popCharacterCode(Kernel& k, char& c) {
  uint16_t code = 0;
  if (!popCount(k, code)) return false;
  if (code > kLargestCode) return fail(k, err::kInvalidOperation);
  c = static_cast<char>(code);
  return true;
}

}  // namespace

// left, right -> left followed by right.
void opConcatenate(Kernel& k) {
  TextArgument right, left;
  if (!popTextArgument(k, right) || !popTextArgument(k, left)) return;
  pushNewText(k, size_t{left.length} + right.length, [&](uint8_t* bytes) {
    if (left.length) std::memcpy(bytes, textOf(k, left).data(), left.length);
    if (right.length) std::memcpy(bytes + left.length, textOf(k, right).data(), right.length);
  });
}

// text, code -> text with the character appended; a code above 255 is error 10
// before the text is touched.
void opAppendCharacter(Kernel& k) {
  char c = '\0';
  TextArgument text;
  if (!popCharacterCode(k, c) || !popTextArgument(k, text)) return;
  std::string result(textOf(k, text));
  result += c;
  pushText(k, result);
}

// text, start, count: a negative start counts from the end; a start left below
// 1 becomes 1; past the end the result is empty.
void opSubstring(Kernel& k) {
  uint16_t count = 0;
  int32_t start = 0;
  TextArgument text;
  if (!popCount(k, count) || !popLong(k, start) || !popTextArgument(k, text)) return;
  const int64_t length = text.length;
  int64_t from = start;
  if (from < 0) from = length + from + 1;
  if (from < 1) from = 1;
  const int64_t taken = from <= length ? std::min<int64_t>(count, length - from + 1) : 0;
  pushNewText(k, static_cast<size_t>(taken), [&](uint8_t* bytes) {
    std::memcpy(bytes, textOf(k, text).data() + (from - 1), static_cast<size_t>(taken));
  });
}

void opCharacterFromCode(Kernel& k) {
  char c = '\0';
  if (popCharacterCode(k, c)) pushText(k, std::string(1, c));
}

// The code of the first character; the empty text is error 10.
void opCharacterCode(Kernel& k) {
  TextArgument text;
  if (!popTextArgument(k, text)) return;
  if (text.length == 0) return void(fail(k, err::kInvalidOperation));
  pushInteger(k, static_cast<uint8_t>(textOf(k, text)[0]));
}

void opLength(Kernel& k) {
  TextArgument text;
  if (popTextArgument(k, text)) pushUnsigned(k, text.length);
}

void opSpaces(Kernel& k) {
  uint16_t n = 0;
  if (popLength(k, n)) pushText(k, std::string(n, ' '));
}

// text, n -> text n times; a result past 65535 characters is error 3.
void opReplicate(Kernel& k) {
  uint16_t n = 0;
  TextArgument text;
  if (!popLength(k, n) || !popTextArgument(k, text)) return;
  if (n > 0 && int64_t{n} * text.length > kLongestString) return void(fail(k, err::kOutOfMemory));
  const std::string_view piece = textOf(k, text);
  std::string result;
  result.reserve(size_t{n} * piece.size());
  for (uint16_t i = 0; i < n; ++i) result += piece;
  pushText(k, result);
}

// The text between double quotes; quotes inside are left as they are.
void opQuote(Kernel& k) {
  TextArgument text;
  if (!popTextArgument(k, text)) return;
  std::string result = "\"";
  result += textOf(k, text);
  result += '"';
  pushText(k, result);
}

}  // namespace qv
