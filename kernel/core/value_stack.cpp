#include "kernel/core/value_stack.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "kernel/core/number_text.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

int16_t stackWord(const ValueStack& s, int at) {
  return static_cast<int16_t>(wordAt(&s.bytes[at]));
}

bool pushCell(Kernel& k, const uint8_t* bytes, uint16_t size) {
  ValueStack& s = k.stack;
  if (s.sp + size > kValueStackSize) return fail(k, err::kExpressionTooComplex);
  std::memcpy(&s.bytes[s.sp], bytes, size);
  s.sp += size;
  return true;
}

// Decodes a variable's value into `out`.
bool readReferenced(Kernel& k, uint8_t number, int16_t index, Operand& out) {
  VariableValue v;
  if (!readValue(k, number, index, v)) return false;
  out.variable = number;
  out.index = index;
  if (v.isInteger()) {
    const uint8_t* data = dataAt(k, v.address);
    out.kind = kKindInteger;
    out.integer = static_cast<int16_t>(wordAt(data));
  } else if (v.isReal()) {
    out.kind = kKindReal;
    std::memcpy(&out.real, dataAt(k, v.address), sizeof out.real);
  } else {
    out.kind = kKindString;
    out.stringAddress = v.address;
    out.stringLength = v.length;
  }
  return true;
}

// A string's bytes where they lie in the variable area, read in place.
std::string_view bytesAt(Kernel& k, uint16_t address, uint16_t length) {
  if (length == 0) return {};
  return {reinterpret_cast<const char*>(dataAt(k, address)), length};
}

// A string operand in numeric context: a text that is a whole number becomes
// that real. (Out of line: the pops of numbers need none of its registers.)
[[gnu::noinline]] bool convertNumericText(Kernel& k, Operand& out) {
  double value = 0.0;
  const bool number = isWholeNumber(k, bytesAt(k, out.stringAddress, out.stringLength), value);
  if (k.errorCode != 0) return false;
  if (number) {
    out.kind = kKindReal;
    out.real = value;
  }
  return true;
}

// convertNumericText, with the texts that begin with no sign, digit or point
// (which scan no character) refused in line.
[[gnu::always_inline]] inline bool probeNumericText(Kernel& k, Operand& out) {
  if (out.stringLength == 0) return true;
  const uint8_t c = *dataAt(k, out.stringAddress);
  if ((c < '0' || c > '9') && c != '.' && c != '+' && c != '-') {
    k.numbers.scanLength = 0;
    return true;
  }
  return convertNumericText(k, out);
}

// Pops what peekCell leaves: a reference (read; without numeric context
// a string stays a string) or a malformed cell (error 5).
[[gnu::noinline]] bool popGeneral(Kernel& k, Operand& out, bool numericContext) {
  ValueStack& s = k.stack;
  s.sourceVariable = kNoReference;
  s.sourceIndex = -1;
  const uint16_t sp = s.sp;
  if (sp < 2) return fail(k, err::kInternalMemoryCorrupt);
  const uint8_t type = s.bytes[sp - 1];
  int16_t index = -1;
  if (type == kVariableCell) {
    s.sp = static_cast<uint16_t>(sp - 2);
  } else if (type == kElementCell && sp >= 5) {
    s.sp = static_cast<uint16_t>(sp - 5);
    index = stackWord(s, sp - 5);
  } else {
    return fail(k, err::kInternalMemoryCorrupt);
  }
  const uint8_t number = s.bytes[sp - 2];
  s.sourceVariable = number;
  s.sourceIndex = index;
  out = Operand{};
  if (!readReferenced(k, number, index, out)) return false;
  if (numericContext && out.kind == kKindString) return probeNumericText(k, out);
  return true;
}

// What a cell holds as peekCell reads it.
enum class Peeked { kOther, kNumber, kString };

// The value in the cell that ends at `end` when it is a number cell or a
// variable cell of an existing scalar (reading one changes nothing), with the
// cell's size; kOther for any other cell. A string is left as it is, also
// where a numeric context would read it as a number.
[[gnu::always_inline]] inline Peeked peekCell(Kernel& k, uint16_t end, Operand& out,
                                              uint16_t& size) {
  const ValueStack& s = k.stack;
  if (end < 2) return Peeked::kOther;
  const uint8_t type = s.bytes[end - 1];
  if (type == kIntegerCell && end >= 3) {
    out = Operand{kKindInteger, stackWord(s, end - 3), 0.0, 0, 0, kNoReference, -1};
    size = 3;
    return Peeked::kNumber;
  }
  if (type == kRealCell && end >= 9) {
    double real = 0.0;
    std::memcpy(&real, &s.bytes[end - 9], sizeof real);
    out = Operand{kKindReal, 0, real, 0, 0, kNoReference, -1};
    size = 9;
    return Peeked::kNumber;
  }
  if (type != kVariableCell) return Peeked::kOther;
  const uint8_t number = s.bytes[end - 2];
  const uint16_t record = slotOf(k, number);
  if (record == 0) return Peeked::kOther;
  const VariableValue v = vars::entryAt(k, record);
  if (v.flags & vflag::kArray) return Peeked::kOther;
  size = 2;
  if (v.isReal()) {
    double real = 0.0;
    std::memcpy(&real, dataAt(k, v.address), sizeof real);
    out = Operand{kKindReal, 0, real, 0, 0, number, -1};
    return Peeked::kNumber;
  }
  if (v.isInteger()) {
    const uint8_t* data = dataAt(k, v.address);
    out = Operand{kKindInteger, static_cast<int16_t>(wordAt(data)), 0.0, 0, 0, number, -1};
    return Peeked::kNumber;
  }
  out = Operand{kKindString, 0, 0.0, v.address, v.length, number, -1};
  return Peeked::kString;
}

// Drops the cell peekCell read and records its variable as the popped reference.
[[gnu::always_inline]] inline void dropPeeked(Kernel& k, const Operand& out, uint16_t size) {
  ValueStack& s = k.stack;
  s.sp = static_cast<uint16_t>(s.sp - size);
  s.sourceVariable = out.variable;
  s.sourceIndex = -1;
}

// Pops a number cell or a variable cell of an existing scalar, what nearly
// every pop meets, in line; anything else goes to popGeneral.
[[gnu::always_inline]] inline bool popInto(Kernel& k, Operand& out, bool numericContext) {
  uint16_t size = 0;
  const Peeked peeked = peekCell(k, k.stack.sp, out, size);
  if (peeked == Peeked::kOther) return popGeneral(k, out, numericContext);
  dropPeeked(k, out, size);
  return peeked == Peeked::kNumber || !numericContext || probeNumericText(k, out);
}

// -1, 0 or +1 as `left` orders before, with or after `right`: byte by byte,
// then the shorter first.
int compareTexts(std::string_view left, std::string_view right) {
  const size_t common = std::min(left.size(), right.size());
  int c = common ? std::memcmp(left.data(), right.data(), common) : 0;
  if (c == 0) c = (left.size() > right.size()) - (left.size() < right.size());
  return (c > 0) - (c < 0);
}

// The text of a number operand, as popString makes it.
std::string numberText(const Operand& op) {
  return op.kind == kKindInteger ? integerToText(op.integer) : numberToText(op.real);
}

}  // namespace

double roundHalfAway(double value) {
  return std::trunc(value + (value - std::trunc(value)));
}

bool popValue(Kernel& k, bool numericContext) {
  return popInto(k, k.opB, numericContext);
}

// The top value is decoded straight into A (a copy from B just after its
// piecewise decoding would stall on store forwarding); B still ends up the left operand.
bool popOperands(Kernel& k, bool numericContext, int count) {
  if (!popInto(k, k.opA, numericContext)) return false;
  if (count < 2) {
    k.opB = k.opA;
    return true;
  }
  uint16_t size = 0;
  const Peeked peeked = peekCell(k, k.stack.sp, k.opB, size);
  if (peeked == Peeked::kNumber) {  // reading it moves nothing
    dropPeeked(k, k.opB, size);
    return true;
  }
  // Reading the second operand may create a variable and move heap data.
  k.vars.trackedAddress = k.opA.stringAddress;
  if (peeked == Peeked::kString) {
    dropPeeked(k, k.opB, size);
    if (numericContext && !probeNumericText(k, k.opB)) return false;
  } else if (!popGeneral(k, k.opB, numericContext)) {
    return false;
  }
  k.opA.stringAddress = k.vars.trackedAddress;
  return true;
}

namespace {

// A numeric pop into an integer type: integers as they are (refused below 0
// when `isUnsigned`), reals rounded halves away from zero when they lie
// within +-limit, or within 0..limit with the sign bit clear when `isUnsigned`.
template <typename T>
bool popRounded(Kernel& k, T& value, double limit, bool isUnsigned) {
  if (!popInto(k, k.opB, true)) return false;
  const Operand& b = k.opB;
  if (b.kind == kKindString) return fail(k, err::kNonNumeric);
  if (b.kind == kKindInteger) {
    if (isUnsigned && b.integer < 0) return fail(k, err::kInvalidOperation);
    value = static_cast<T>(b.integer);
    return true;
  }
  const bool inRange =
      isUnsigned ? !std::signbit(b.real) && b.real <= limit : b.real >= -limit && b.real <= limit;
  if (!inRange) return fail(k, err::kInvalidOperation);
  value = static_cast<T>(roundHalfAway(b.real));
  return true;
}

}  // namespace

bool popInteger(Kernel& k, int16_t& value) {
  return popRounded(k, value, 32767.0, false);
}

bool popCount(Kernel& k, uint16_t& value) {
  return popRounded(k, value, 65535.0, true);
}

bool popLong(Kernel& k, int32_t& value) {
  return popRounded(k, value, 2147483647.0, false);
}

bool popUnsignedLong(Kernel& k, uint32_t& value) {
  return popRounded(k, value, 4294967295.0, true);
}

bool popTruth(Kernel& k, bool& value) {
  if (!popValue(k, true)) return false;
  const Operand& b = k.opB;
  switch (b.kind) {
    case kKindInteger: value = b.integer != 0; break;
    case kKindReal: value = b.real != 0.0; break;
    default: value = b.stringLength > 0; break;
  }
  return true;
}

bool popString(Kernel& k) {
  k.vars.compacted = false;
  Operand& a = k.opA;
  if (!popInto(k, a, false)) return false;
  if (a.kind == kKindString) return true;
  const std::string text = numberText(a);
  uint8_t temporary = 0;
  if (!allocateTemporary(k, temporary) || !storeText(k, temporary, -1, text)) return false;
  VariableValue v;
  if (!readVariable(k, temporary, v)) return false;
  a.kind = kKindString;
  a.stringAddress = v.address;
  a.stringLength = v.length;
  a.variable = temporary;
  a.index = -1;
  return true;
}

bool pushInteger(Kernel& k, int16_t value) {
  const uint8_t cell[3] = {static_cast<uint8_t>(value & 0xFF),
                           static_cast<uint8_t>((value >> 8) & 0xFF), kIntegerCell};
  return pushCell(k, cell, sizeof cell);
}

bool pushReal(Kernel& k, double value) {
  uint8_t cell[9];
  std::memcpy(cell, &value, 8);
  cell[8] = kRealCell;
  return pushCell(k, cell, sizeof cell);
}

bool pushVariable(Kernel& k, uint8_t number) {
  const uint8_t cell[2] = {number, kVariableCell};
  return pushCell(k, cell, sizeof cell);
}

bool pushElement(Kernel& k, uint8_t number, int16_t index) {
  const uint8_t cell[5] = {static_cast<uint8_t>(index & 0xFF),
                           static_cast<uint8_t>((index >> 8) & 0xFF), kIntegerCell, number,
                           kElementCell};
  return pushCell(k, cell, sizeof cell);
}

bool pushReference(Kernel& k, uint8_t number, int16_t index) {
  return index == -1 ? pushVariable(k, number) : pushElement(k, number, index);
}

bool pushUnsigned(Kernel& k, uint16_t value) {
  return value < 0x8000 ? pushInteger(k, static_cast<int16_t>(value)) : pushReal(k, value);
}

bool compareValues(Kernel& k, int& result) {
  if (!popOperands(k, true, 2)) return false;
  const Operand& a = k.opA;
  const Operand& b = k.opB;
  if (a.kind == kKindInteger && b.kind == kKindInteger) {
    result = (b.integer > a.integer) - (b.integer < a.integer);
    return true;
  }
  if (a.kind != kKindString && b.kind != kKindString) {
    const double left = b.kind == kKindInteger ? b.integer : b.real;
    const double right = a.kind == kKindInteger ? a.integer : a.real;
    result = (left > right) - (left < right);
    return true;
  }
  // Strings are compared where they lie; a number beside one by its text.
  if (a.kind == kKindString && b.kind == kKindString) {
    result = compareTexts(bytesAt(k, b.stringAddress, b.stringLength),
                          bytesAt(k, a.stringAddress, a.stringLength));
    return true;
  }
  const std::string leftText = b.kind == kKindString ? std::string() : numberText(b);
  const std::string rightText = a.kind == kKindString ? std::string() : numberText(a);
  result =
      compareTexts(b.kind == kKindString ? bytesAt(k, b.stringAddress, b.stringLength) : leftText,
                   a.kind == kKindString ? bytesAt(k, a.stringAddress, a.stringLength) : rightText);
  return true;
}

}  // namespace qv
