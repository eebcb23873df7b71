// The operators on 16-bit integers: AND, OR, XOR, EQV, IMP and NOT bit by
// bit (so also logic on -1 and 0), integer division '\' and MOD. Their
// operands are rounded to integers first. The kernel's bit operations work
// on unsigned 32 bits: an operand goes in as its value + 65536, and the low
// 16 bits of the result come back signed.
#include "compiler/parser.h"

namespace qv::basic {

void Parser::roundToInteger() {
  code_.pushInteger(0);
  code_.op(Opcode::roundTo);
}

// The value a store into an integer (16 bits) or a long (32) takes: rounded,
// and "Overflow" out of the range, raised as the kernel raises it for a real
// beyond the double range (the value plus 1E308 * 10 when out, 0 when in).
void Parser::integerStore(Code value, bool sixteenBits, const Token& at) {
  const double lowest = sixteenBits ? -32768.0 : -2147483648.0;
  const double highest = sixteenBits ? 32767.0 : 2147483647.0;
  int kept = variable(scratch(), at);
  code_.pushVariable(kept);
  code_.put(std::move(value));
  roundToInteger();
  code_.op(Opcode::assign);
  code_.pushVariable(kept);
  code_.pushVariable(kept);
  code_.pushReal(lowest);
  code_.op(Opcode::isLess);
  code_.pushVariable(kept);
  code_.pushReal(highest);
  code_.op(Opcode::isGreater);
  code_.op(Opcode::logicalOr);
  code_.pushReal(1E308);
  code_.op(Opcode::multiply);
  code_.pushInteger(10);
  code_.op(Opcode::multiply);
  code_.op(Opcode::add);
}

void Parser::bitOperand() {
  roundToInteger();
  code_.pushInteger(65536);
  code_.op(Opcode::add);
}

void Parser::signedResult() {
  code_.pushInteger(32768);
  code_.op(Opcode::add);
  code_.pushInteger(65535);
  code_.op(Opcode::bitAnd);
  code_.pushInteger(32768);
  code_.op(Opcode::subtract);
}

void Parser::bitNot() {
  roundToInteger();
  code_.op(Opcode::negate);
  code_.pushInteger(1);
  code_.op(Opcode::subtract);
}

// One level of the binary bit operators, from the loosest (IMP) to the
// tightest (AND); below AND comes NOT.
Parser::Expr Parser::bitLevel(int level) {
  static constexpr std::string_view kWords[] = {"imp", "eqv", "xor", "or", "and"};
  constexpr int kLevels = static_cast<int>(std::size(kWords));
  auto next = [&] { return level + 1 < kLevels ? bitLevel(level + 1) : notExpr(); };
  Expr left = next();
  std::string_view word = kWords[level];
  while (acceptWord(word)) {
    size_t afterLeft = code_.mark();
    Expr right = next();
    if (left.isTruth && right.isTruth && (word == "and" || word == "or")) {
      // On -1 and 0 the bits are the truth: the kernel's logic, made -1 again.
      code_.op(word == "and" ? Opcode::logicalAnd : Opcode::logicalOr);
      code_.op(Opcode::negate);
      left = truth();
      continue;
    }
    Code rightCode = code_.take(afterLeft);
    if (word == "imp") bitNot();
    bitOperand();
    code_.put(std::move(rightCode));
    bitOperand();
    code_.op(word == "and"                    ? Opcode::bitAnd
             : word == "xor" || word == "eqv" ? Opcode::bitXor
                                              : Opcode::bitOr);
    signedResult();
    if (word == "eqv") bitNot();
    left = {Type::Number};
  }
  return left;
}

Parser::Expr Parser::notExpr() {
  if (acceptWord("not")) {
    Nested nested(*this);
    Expr operand = notExpr();
    if (operand.isTruth) {
      code_.op(Opcode::logicalNot);
      code_.op(Opcode::negate);
      return truth();
    }
    bitNot();
    return {Type::Number};
  }
  return comparison();
}

// A value known to be -1 or 0.
Parser::Expr Parser::truth() {
  Expr e{Type::Number};
  e.isTruth = true;
  return e;
}

// MOD binds looser than '\', which binds looser than '*' and '/'. Both
// work on the rounded operands a and b, kept in variables of the compiler's
// own: the remainder r is |a| MOD |b| with a's sign, and a \ b is
// (a - r) / b, exact, with only opcodes that every edition has.
Parser::Expr Parser::moduloExpr() {
  return integerLevel(true);
}

Parser::Expr Parser::integerLevel(bool modulo) {
  auto operand = [&] { return modulo ? integerLevel(false) : term(); };
  size_t m = code_.mark();
  Expr left = operand();
  while (modulo ? isWord("mod") : isSymbol("\\")) {
    const Token& at = advance();
    Code dividend = code_.take(m);
    int a = 0, b = 0;
    integerOperands(std::move(dividend), at, a, b, operand);
    if (!modulo) code_.pushVariable(a);
    remainder(a, b);
    if (!modulo) {
      code_.op(Opcode::subtract);
      code_.pushVariable(b);
      code_.op(Opcode::divide);
    }
    left = {Type::Number};
  }
  return left;
}

// a = the rounded dividend, b = the rounded divisor, read by `operand`.
template <typename Operand>
void Parser::integerOperands(Code dividend, const Token& at, int& a, int& b, Operand operand) {
  a = variable(scratch(), at);
  b = variable(scratch(), at);
  code_.pushVariable(a);
  code_.put(std::move(dividend));
  roundToInteger();
  code_.op(Opcode::assign);
  code_.pushVariable(b);
  Expr right = operand();
  warnIfNotNumber(right, at.key == "mod" ? "MOD" : "'\\'");
  roundToInteger();
  code_.op(Opcode::assign);
}

// |a| MOD |b| with the sign of a; a value times its sign (-1 or 1) is its
// magnitude.
void Parser::remainder(int a, int b) {
  auto timesSign = [&](int v) {
    code_.pushVariable(v);
    code_.pushInteger(0);
    code_.op(Opcode::isLess);
    code_.pushInteger(-1);
    code_.pushInteger(1);
    code_.op(Opcode::choose);
    code_.op(Opcode::multiply);
  };
  code_.pushVariable(a);
  timesSign(a);
  code_.pushVariable(b);
  timesSign(b);
  code_.op(Opcode::modulo);
  timesSign(a);
}

}  // namespace qv::basic
