// A kernel of either edition (the core fixture) that runs single opcodes
// through its edition's dispatch table on pushed operands. Opcodes the small
// edition lacks are expected to give error 12 there and leave the operands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/core/dispatch.h"
#include "kernel/core/opcode_info.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "tests/unit/core/core_fixture.h"
#include "tests/unit/expr/expr_fixture.h"

namespace qv::test {

struct Outcome {
  uint16_t error = 0;
  Value value;  // when error is 0
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  if (o.error) return os << "error " << o.error;
  return os << o.value;
}
inline bool operator==(const Outcome& a, const Outcome& b) {
  return a.error == b.error && (a.error != 0 || a.value == b.value);
}
inline Outcome Err(uint16_t code) {
  return {code, {}};
}
inline Outcome Ok(Value v) {
  return {0, std::move(v)};
}

// One row of a table: an opcode, its operands and what it gives.
struct Case {
  Opcode op;
  std::vector<Value> args;
  Outcome expected;
};

class ExprLibTest : public CoreTest {
 protected:
  explicit ExprLibTest(Edition edition = Edition::Full) : CoreTest(edition) {}

  uint8_t nextStringVariable = 100;  // strings are pushed as references to these
  uint16_t pushedBytes = 0;          // stack bytes the operands took

  void SetUp() override { wipeVariables(k); }
  bool small() const { return k.edition == Edition::Small; }
  static bool missingInSmall(Opcode op) {
    return kOpcodes[static_cast<uint8_t>(op)].missingInSmall;
  }

  void push(const Value& v) {
    if (v.kind == kKindInteger) {
      ASSERT_TRUE(pushInteger(k, v.integer));
    } else if (v.kind == kKindReal) {
      ASSERT_TRUE(pushReal(k, v.real));
    } else {
      store(nextStringVariable, v);
      ASSERT_TRUE(pushVariable(k, nextStringVariable++));
    }
  }

  void store(uint8_t number, const Value& v) {
    switch (v.kind) {
      case kKindInteger: ASSERT_TRUE(storeInteger(k, number, -1, v.integer)); break;
      case kKindReal: ASSERT_TRUE(storeReal(k, number, -1, v.real)); break;
      default: ASSERT_TRUE(storeText(k, number, -1, v.text));
    }
  }

  // Runs the opcode on a fresh stack holding `args` (the last on top).
  void execute(Opcode op, const std::vector<Value>& args) {
    k.errorCode = 0;
    k.stack.clear();
    for (const Value& a : args) push(a);
    pushedBytes = k.stack.sp;
    dispatchTable(k.edition)[static_cast<uint8_t>(op)](k);
  }

  // The result the opcode left, or its error. In the small edition an opcode
  // it lacks must give error 12 without touching the operands; the outcome is
  // then reported as `full` so that one table serves both editions.
  Outcome call(Opcode op, const std::vector<Value>& args, const Outcome& full = {}) {
    execute(op, args);
    if (small() && missingInSmall(op)) {
      EXPECT_EQ(k.errorCode, err::kNotInSmallEdition)
          << kOpcodes[static_cast<uint8_t>(op)].mnemonic;
      return k.errorCode == err::kNotInSmallEdition && k.stack.sp == pushedBytes ? full : Outcome{};
    }
    return result();
  }

  Outcome result() {
    if (k.errorCode) return Err(k.errorCode);
    if (k.stack.empty()) return {};  // a statement
    Outcome o{0, popResult(k)};
    EXPECT_TRUE(k.stack.empty());
    return o;
  }

  Value read(uint8_t number) { return readBack(k, number); }

  void expectCases(const std::vector<Case>& cases);
};

inline std::string describe(const Case& c) {
  std::ostringstream os;
  os << kOpcodes[static_cast<uint8_t>(c.op)].mnemonic << "(";
  for (size_t i = 0; i < c.args.size(); ++i) os << (i ? ", " : "") << c.args[i];
  os << ")";
  return os.str();
}

inline void ExprLibTest::expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(call(c.op, c.args, c.expected), c.expected) << describe(c);
}

}  // namespace qv::test
