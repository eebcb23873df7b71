// VAL as Microsoft's BASIC reads a text: blanks anywhere skipped, &H
// hexadecimal, &O or & octal (both 16-bit), else the longest beginning that
// is a decimal number (a D exponent read as E), 0 when there is none. A
// routine of byte code like the one that writes numbers, emitted only into
// programs that call VAL.
#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr const char* kEntry = "VAL";

}  // namespace

int Parser::valVariable(char which) {
  return variable(std::string("%v") + which, peek());
}

// VAL(s$): the call goes before the statement; its value is kept in a
// variable of the statement's own.
Parser::Expr Parser::valCall(const Token& name) {
  expectSymbol("(");
  size_t m = code_.mark();
  expression();
  expectSymbol(")");
  Code text = code_.take(m);
  valUsed_ = true;
  prelude_.push_back(withNumber(Opcode::pushVariable, valVariable('s')));
  prelude_.push_back(textPush(""));
  prelude_.insert(prelude_.end(), text.begin(), text.end());
  prelude_.push_back(operation(Opcode::concatenate));
  prelude_.push_back(operation(Opcode::assignStatement));
  prelude_.push_back(qv::jump(Opcode::GOSUB, kEntry));
  int kept = variable(scratch(), name);
  prelude_.push_back(withNumber(Opcode::pushVariable, kept));
  prelude_.push_back(withNumber(Opcode::pushVariable, valVariable('v')));
  prelude_.push_back(operation(Opcode::assignStatement));
  code_.pushVariable(kept);
  return {Type::Number};
}

void Parser::emitValRoutine() {
  if (!valUsed_) return;
  const int s = valVariable('s'), v = valVariable('v'), n = valVariable('n'), c = valVariable('c'),
            p = valVariable('p'), q = valVariable('q'), base = valVariable('b');
  CodeGen& g = code_;
  auto var = [&](int x) { g.pushVariable(x); };
  auto op = [&](Opcode o) { g.op(o); };
  auto num = [&](long x) { g.pushInteger(x); };
  auto text = [&](std::string_view t) { g.pushText(t); };
  auto set = [&](int x, auto value) {
    var(x);
    value();
    op(Opcode::assignStatement);
  };
  auto replace = [&](std::string_view from, std::string_view to) {
    text(from);
    text(to);
    var(s);
    op(Opcode::replaceAll);
  };
  auto step = [&](int x) {
    set(x, [&] {
      var(x);
      num(1);
      op(Opcode::add);
    });
  };
  // c = the character at n (empty past the end), p = its place in `digits`.
  auto placeIn = [&](auto digits) {
    set(c, [&] {
      var(s);
      var(n);
      num(1);
      op(Opcode::substring);
    });
    set(p, [&] {
      digits();
      var(c);
      num(1);
      op(Opcode::findOccurrence);
    });
  };
  const std::string hex = g.newLabel(), digits = g.newLabel(), digitsEnd = g.newLabel(),
                    octal = g.newLabel(), decimal = g.newLabel(), shorter = g.newLabel(),
                    number = g.newLabel(), done = g.newLabel();

  g.label(kEntry);
  replace(" ", "");
  set(v, [&] { num(0); });
  var(s);
  num(1);
  num(1);
  op(Opcode::substring);
  text("&");
  op(Opcode::isEqual);
  g.jump(Opcode::JUMP_IF_FALSE, decimal);
  set(n, [&] { num(2); });
  placeIn([&] { text("HhOo"); });
  var(p);
  num(2);
  op(Opcode::isGreater);
  g.jump(Opcode::JUMP_IF_TRUE, octal);
  var(p);
  g.jump(Opcode::JUMP_IF_TRUE, hex);
  set(n, [&] { num(1); });  // & and an octal digit
  g.label(octal);
  step(n);
  set(base, [&] { num(8); });
  set(q, [&] { text("01234567"); });
  g.jump(Opcode::GOTO, digits);
  g.label(hex);
  step(n);
  set(base, [&] { num(16); });
  set(q, [&] { text("0123456789ABCDEFabcdef"); });
  // The digits, each taken into v: a place past 16 is a small letter.
  g.label(digits);
  placeIn([&] { var(q); });
  var(p);
  num(0);
  op(Opcode::isGreater);
  var(c);
  text("");
  op(Opcode::isNotEqual);
  op(Opcode::logicalAnd);
  g.jump(Opcode::JUMP_IF_FALSE, digitsEnd);
  set(v, [&] {
    var(v);
    var(base);
    op(Opcode::multiply);
    var(p);
    op(Opcode::add);
    num(1);
    op(Opcode::subtract);
    var(p);
    num(16);
    op(Opcode::isGreater);
    num(6);
    op(Opcode::multiply);
    op(Opcode::subtract);
  });
  step(n);
  g.jump(Opcode::GOTO, digits);
  // 32768 to 65535 are the negatives of 16 bits.
  g.label(digitsEnd);
  var(v);
  num(32767);
  op(Opcode::isGreater);
  g.jump(Opcode::JUMP_IF_FALSE, done);
  set(v, [&] {
    var(v);
    g.pushReal(65536);
    op(Opcode::subtract);
  });
  g.jump(Opcode::GOTO, done);

  // The longest beginning that is a number.
  g.label(decimal);
  replace("D", "E");
  replace("d", "e");
  set(n, [&] {
    var(s);
    op(Opcode::length);
  });
  g.label(shorter);
  var(n);
  num(0);
  op(Opcode::isGreater);
  g.jump(Opcode::JUMP_IF_FALSE, done);
  var(s);
  num(1);
  var(n);
  op(Opcode::substring);
  op(Opcode::isNumeric);
  g.jump(Opcode::JUMP_IF_TRUE, number);
  set(n, [&] {
    var(n);
    num(1);
    op(Opcode::subtract);
  });
  g.jump(Opcode::GOTO, shorter);
  g.label(number);
  set(v, [&] {
    var(s);
    num(1);
    var(n);
    op(Opcode::substring);
    num(0);
    op(Opcode::add);
  });
  g.label(done);
  op(Opcode::RETURN);
}

}  // namespace qv::basic
