// RND and RANDOMIZE as Microsoft's BASIC has them, so that a program gives
// the numbers it gave there: a linear congruential generator on 24 bits,
// its state in a variable of the compiler's own, stepped by code emitted
// where RND is called (the products stay exact in the kernel's reals).
#include <cmath>
#include <cstring>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr std::string_view kState = "%rnd";
constexpr double kModulus = 16777216.0;  // 2^24
constexpr long kStart = 5228370;
constexpr long kMultiplier = 214013, kIncrement = 2531011;
constexpr long kSeedFactor = 4455680;  // RANDOMIZE n adds n times this

// The state RND(x) starts again from, x < 0: the low 24 bits of x as a
// single in Microsoft's binary format (the sign bit and the mantissa).
long seedOf(double x) {
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(x), &exponent);  // 0.5 <= mantissa < 1
  auto bits = static_cast<long>(std::lround(mantissa * kModulus)) & 0x7FFFFF;
  return bits | (x < 0 ? 0x800000 : 0);
}

}  // namespace

int Parser::randomState(const Token& at) {
  randomUsed_ = true;
  return variable(std::string(kState), at);
}

// state <- value on the stack mod 2^24 (the value once stored in the state).
void Parser::reduceRandomState(int state) {
  code_.pushVariable(state);
  code_.pushVariable(state);
  code_.pushVariable(state);
  code_.pushReal(1 / kModulus);
  code_.op(Opcode::multiply);
  code_.op(Opcode::floor);
  code_.pushReal(kModulus);
  code_.op(Opcode::multiply);
  code_.op(Opcode::subtract);
  code_.op(Opcode::assign);
}

// state × multiplier + increment, before its reduction.
void Parser::pushNextRandomState(int state) {
  code_.pushVariable(state);
  code_.pushInteger(kMultiplier);
  code_.op(Opcode::multiply);
  code_.pushInteger(kIncrement);
  code_.op(Opcode::add);
}

void Parser::stepRandomState(int state) {
  code_.pushVariable(state);
  pushNextRandomState(state);
  code_.op(Opcode::assign);
  reduceRandomState(state);
}

// RND, RND(x): x > 0 the next number, 0 the last again, x < 0 the first
// number of the sequence that x starts.
Parser::Expr Parser::randomCall(const Token& name) {
  int state = randomState(name);
  bool step = true;
  if (acceptSymbol("(")) {
    bool negative = acceptSymbol("-");
    const Token& v = peek();
    if (v.kind == TokenKind::Number && isSymbol(")", 1)) {
      advance();
      if (v.number == 0) {
        step = false;
      } else if (negative) {
        code_.pushVariable(state);
        code_.pushInteger(seedOf(-v.number));
        code_.op(Opcode::assign);
      }
    } else {
      // A value known only at the run: 0 repeats, any other steps on.
      size_t m = code_.mark();
      expression();
      if (negative) code_.op(Opcode::negate);
      Code x = code_.take(m);
      int kept = keepValue(x, name);
      code_.pushVariable(state);
      code_.pushVariable(kept);
      code_.pushInteger(0);
      code_.op(Opcode::isEqual);
      code_.pushVariable(state);
      pushNextRandomState(state);
      code_.op(Opcode::choose);
      code_.op(Opcode::assign);
      reduceRandomState(state);
      step = false;
    }
    expectSymbol(")");
  }
  if (step) stepRandomState(state);
  code_.pushVariable(state);
  code_.pushReal(1 / kModulus);
  code_.op(Opcode::multiply);
  return {Type::Number};
}

// RANDOMIZE n: the state keeps its low byte, steps once and takes n times a
// factor added; without n the clock gives it.
void Parser::randomizeStatement() {
  if (isWord("fast")) {
    // RANDOMIZE FAST seeds the kernel's own generator (FASTRND): a plain statement.
    --pos_;
    plainStatement();
    return;
  }
  const Token& at = peek();
  int state = randomState(at);
  code_.pushVariable(state);
  code_.pushVariable(state);
  code_.pushVariable(state);
  code_.pushReal(1.0 / 256);
  code_.op(Opcode::multiply);
  code_.op(Opcode::floor);
  code_.pushInteger(256);
  code_.op(Opcode::multiply);
  code_.op(Opcode::subtract);
  code_.op(Opcode::assign);
  stepRandomState(state);
  code_.pushVariable(state);
  code_.pushVariable(state);
  if (atStatementEnd())
    code_.op(Opcode::timeNumber);
  else
    expression();
  code_.op(Opcode::floor);
  code_.pushInteger(kSeedFactor);
  code_.op(Opcode::multiply);
  code_.op(Opcode::add);
  code_.op(Opcode::assignStatement);
  reduceRandomState(state);
}

void Parser::seedRandomNumbers(Code& start) {
  if (!randomUsed_) return;
  auto state = variables_.number(std::string(kState));
  if (!state) return;
  start.push_back(withNumber(Opcode::pushVariable, *state));
  start.push_back(withReal(Opcode::pushReal, kStart));
  start.push_back(operation(Opcode::assignStatement));
}

}  // namespace qv::basic
