// A kernel over a plain memory with helpers to push operands of every kind and
// read back the value an operator left on the stack.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "kernel/core/variables.h"
#include "kernel/kernel.h"

namespace qv::test {

// An operand or a result: integer, real or string.
struct Value {
  uint16_t kind = kKindInteger;
  int16_t integer = 0;
  double real = 0.0;
  std::string text;
};

inline Value I(int16_t v) {
  return {kKindInteger, v, 0.0, {}};
}
inline Value R(double v) {
  return {kKindReal, 0, v, {}};
}
inline Value S(std::string v) {
  return {kKindString, 0, 0.0, std::move(v)};
}

inline std::ostream& operator<<(std::ostream& os, const Value& v) {
  switch (v.kind) {
    case kKindInteger: return os << "integer " << v.integer;
    case kKindReal: return os << "real " << v.real;
    default: return os << "string \"" << v.text << "\"";
  }
}

inline bool operator==(const Value& a, const Value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kKindInteger: return a.integer == b.integer;
    case kKindReal: return a.real == b.real;
    default: return a.text == b.text;
  }
}

// The value on top of the stack, popped without conversion.
inline Value popResult(Kernel& k) {
  EXPECT_TRUE(popValue(k, false));
  const Operand& b = k.opB;
  if (b.kind == kKindInteger) return I(b.integer);
  if (b.kind == kKindReal) return R(b.real);
  return S(textAt(k, b.stringAddress, b.stringLength));
}

// The value of a variable or element.
inline Value readBack(Kernel& k, uint8_t number, int16_t index = -1) {
  EXPECT_TRUE(pushReference(k, number, index));
  return popResult(k);
}

class ExprTest : public ::testing::Test {
 protected:
  Memory mem;
  Kernel k{mem};
  uint8_t nextStringVariable = 100;  // strings are pushed as references to these

  void SetUp() override { wipeVariables(k); }

  void push(const Value& v) {
    switch (v.kind) {
      case kKindInteger: ASSERT_TRUE(pushInteger(k, v.integer)); break;
      case kKindReal: ASSERT_TRUE(pushReal(k, v.real)); break;
      default:
        ASSERT_TRUE(storeText(k, nextStringVariable, -1, v.text));
        ASSERT_TRUE(pushVariable(k, nextStringVariable++));
    }
  }

  void store(uint8_t number, int16_t index, const Value& v) {
    switch (v.kind) {
      case kKindInteger: ASSERT_TRUE(storeInteger(k, number, index, v.integer)); break;
      case kKindReal: ASSERT_TRUE(storeReal(k, number, index, v.real)); break;
      default: ASSERT_TRUE(storeText(k, number, index, v.text));
    }
  }

  Value pop() { return popResult(k); }
  Value read(uint8_t number, int16_t index = -1) { return readBack(k, number, index); }
};

}  // namespace qv::test
