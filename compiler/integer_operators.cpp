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
    if (word == "imp") bitNot();
    bitOperand();
    next();
    bitOperand();
    code_.op(word == "and" ? Opcode::bitAnd : word == "xor" || word == "eqv" ? Opcode::bitXor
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
    notExpr();
    bitNot();
    return {Type::Number};
  }
  return comparison();
}

// MOD binds looser than '\\', which binds looser than '*' and '/'. The
// remainder has the sign of the dividend: |a| MOD |b| with a's sign, a and
// b kept in variables of the compiler's own.
Parser::Expr Parser::moduloExpr() {
  size_t m = code_.mark();
  Expr left = integerDivision();
  while (isWord("mod")) {
    const Token& at = advance();
    Code dividend = code_.take(m);
    int a = variable(scratch(), at), b = variable(scratch(), at);
    code_.pushVariable(a);
    code_.put(std::move(dividend));
    roundToInteger();
    code_.op(Opcode::assign);
    code_.pushVariable(b);
    Expr right = integerDivision();
    warnIfNotNumber(left, "MOD");
    warnIfNotNumber(right, "MOD");
    roundToInteger();
    code_.op(Opcode::assign);
    code_.pushVariable(a);
    code_.op(Opcode::absoluteValue);
    code_.pushVariable(b);
    code_.op(Opcode::absoluteValue);
    code_.op(Opcode::modulo);
    code_.pushVariable(a);
    code_.pushInteger(0);
    code_.op(Opcode::isLess);
    code_.pushInteger(-1);
    code_.pushInteger(1);
    code_.op(Opcode::choose);
    code_.op(Opcode::multiply);
    left = {Type::Number};
  }
  return left;
}

Parser::Expr Parser::integerDivision() {
  Expr left = term();
  while (acceptSymbol("\\")) {
    roundToInteger();
    Expr right = term();
    warnIfNotNumber(left, "'\\'");
    warnIfNotNumber(right, "'\\'");
    roundToInteger();
    code_.op(Opcode::divide);
    code_.op(Opcode::truncate);
    left = {Type::Number};
  }
  return left;
}

}  // namespace qv::basic
