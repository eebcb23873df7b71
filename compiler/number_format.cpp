// Numbers as text the way Microsoft's BASIC writes them: a leading blank or
// '-', no leading zero, singles to 7 significant digits and doubles to 16,
// the exponent form ("1E+07", "1D+16") when the fixed form would need more
// digits than that. The kernel's own text of a real differs, so the work is
// a routine of byte code that PRINT and STR$ call like a GOSUB, emitted once
// after the program's END and only into programs that use it.
#include <cmath>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr const char* kSingleEntry = "NT_S";  // 7 digits, "E"
constexpr const char* kDoubleEntry = "NT_D";  // 16 digits, "D"

}  // namespace

// The routine's variables, numbered on first use. The argument is x, the
// text comes back in r.
int Parser::numberTextVariable(char which) {
  return variable(std::string("%n") + which, peek());
}

void Parser::callNumberText(Code value, bool isDouble, Code& into) {
  numberTextUsed_ = true;
  into.push_back(withNumber(Opcode::pushVariable, numberTextVariable('x')));
  into.insert(into.end(), std::make_move_iterator(value.begin()),
              std::make_move_iterator(value.end()));
  into.push_back(operation(Opcode::assignStatement));
  into.push_back(qv::jump(Opcode::GOSUB, isDouble ? kDoubleEntry : kSingleEntry));
}

int Parser::numberTextStatement(Code value, bool isDouble) {
  Code call;
  callNumberText(std::move(value), isDouble, call);
  code_.put(std::move(call));
  return numberTextVariable('r');
}

int Parser::numberTextInExpression(Code value, bool isDouble, const Token& at) {
  callNumberText(std::move(value), isDouble, prelude_);
  int kept = variable(scratch(), at);
  prelude_.push_back(withNumber(Opcode::pushVariable, kept));
  prelude_.push_back(withNumber(Opcode::pushVariable, numberTextVariable('r')));
  prelude_.push_back(operation(Opcode::assignStatement));
  return kept;
}

// STR$(x): the text PRINT writes, without the blank after it.
Parser::Expr Parser::strCall(const Token& name) {
  expectSymbol("(");
  size_t m = code_.mark();
  Expr e = expression();
  expectSymbol(")");
  if (e.type != Type::Number) {  // a text stays as it is
    code_.pushText("");
    code_.op(Opcode::concatenate);
    return {Type::String};
  }
  code_.pushVariable(numberTextInExpression(code_.take(m), e.isDouble, name));
  return {Type::String};
}

// The routine, in steps over its variables:
//   a = |x|; zero is " 0"
//   e = the decimal exponent of a; m = a's d significant digits as a whole number
//   t = m's d digits, n = how many of them are left without the trailing zeros
//   the fixed form when it needs at most d digits, else the exponent form
//   r = the sign or a blank, then the form
void Parser::emitNumberTextRoutine() {
  if (!numberTextUsed_) return;
  const int x = numberTextVariable('x'), a = numberTextVariable('a'), e = numberTextVariable('e'),
            m = numberTextVariable('m'), t = numberTextVariable('t'), n = numberTextVariable('n'),
            r = numberTextVariable('r'), d = numberTextVariable('d'), l = numberTextVariable('l');
  CodeGen& c = code_;
  auto var = [&](int v) { c.pushVariable(v); };
  auto op = [&](Opcode o) { c.op(o); };
  auto num = [&](long v) { c.pushInteger(v); };
  auto set = [&](int v, auto value) {
    var(v);
    value();
    op(Opcode::assignStatement);
  };
  auto step = [&](int v, long by) {
    var(v);
    var(v);
    num(by);
    op(Opcode::add);
    op(Opcode::assignStatement);
  };
  auto plusOne = [&](int v) {
    var(v);
    num(1);
    op(Opcode::add);
  };
  auto minusOne = [&](int v) {
    var(v);
    num(1);
    op(Opcode::subtract);
  };
  auto tenTo = [&](auto exponent) {
    num(10);
    exponent();
    op(Opcode::power);
  };
  auto sub = [&](auto text, auto start, auto count) {
    text();
    start();
    count();
    op(Opcode::substring);
  };
  // The digits of a whole number below 1E8, eight of them with leading zeros.
  auto eightDigits = [&](auto value) {
    sub(
        [&] {
          c.pushText("");
          value();
          c.pushReal(1E8);
          op(Opcode::add);
          op(Opcode::concatenate);
        },
        [&] { num(2); }, [&] { num(8); });
  };
  const std::string common = c.newLabel(), nonzero = c.newLabel(), notBelow = c.newLabel(),
                    notAbove = c.newLabel(), divideDown = c.newLabel(), scaled = c.newLabel(),
                    fits = c.newLabel(), strip = c.newLabel(), stripped = c.newLabel(),
                    negative = c.newLabel(), fraction = c.newLabel(), exponent = c.newLabel(),
                    single = c.newLabel(), sign = c.newLabel(), exponentFound = c.newLabel(),
                    numeric = c.newLabel(), rounded = c.newLabel();

  c.label(kSingleEntry);
  set(d, [&] { num(7); });
  set(l, [&] { c.pushText("E"); });
  c.jump(Opcode::GOTO, common);
  c.label(kDoubleEntry);
  set(d, [&] { num(16); });
  set(l, [&] { c.pushText("D"); });
  c.label(common);
  // An element that CLEAR emptied holds the empty text, and is written so.
  var(x);
  c.pushText("");
  op(Opcode::isEqual);
  c.jump(Opcode::JUMP_IF_FALSE, numeric);
  set(r, [&] { c.pushText(""); });
  op(Opcode::RETURN);
  c.label(numeric);
  // Only opcodes of every edition: |x| by its sign, the exponent by steps.
  set(a, [&] {
    var(x);
    var(x);
    num(0);
    op(Opcode::isLess);
    num(-1);
    num(1);
    op(Opcode::choose);
    op(Opcode::multiply);
  });
  var(a);
  op(Opcode::logicalNot);
  c.jump(Opcode::JUMP_IF_FALSE, nonzero);
  set(r, [&] { c.pushText(" 0"); });
  op(Opcode::RETURN);

  c.label(nonzero);
  set(e, [&] { num(0); });
  c.label(notBelow);  // while a < 10^e, one less
  var(a);
  tenTo([&] { var(e); });
  op(Opcode::isLess);
  c.jump(Opcode::JUMP_IF_FALSE, notAbove);
  step(e, -1);
  c.jump(Opcode::GOTO, notBelow);
  c.label(notAbove);  // while a >= 10^(e+1), one more
  var(a);
  tenTo([&] { plusOne(e); });
  op(Opcode::isGreaterOrEqual);
  c.jump(Opcode::JUMP_IF_FALSE, exponentFound);
  step(e, 1);
  c.jump(Opcode::GOTO, notAbove);
  c.label(exponentFound);
  // m = a scaled to d digits before the point; multiplied when it grows,
  // so that whole numbers stay exact.
  var(e);
  var(d);
  op(Opcode::isGreaterOrEqual);
  c.jump(Opcode::JUMP_IF_TRUE, divideDown);
  set(m, [&] {
    var(a);
    tenTo([&] {
      minusOne(d);
      var(e);
      op(Opcode::subtract);
    });
    op(Opcode::multiply);
  });
  c.jump(Opcode::GOTO, scaled);
  c.label(divideDown);
  set(m, [&] {
    var(a);
    tenTo([&] {
      var(e);
      var(d);
      op(Opcode::subtract);
      num(1);
      op(Opcode::add);
    });
    op(Opcode::divide);
  });
  c.label(scaled);
  // Rounded half up; but for a double that was scaled, a half is what the
  // scaling's rounding made, and goes to the even neighbour: .1# + .2# is .3.
  set(t, [&] {
    var(m);
    c.pushReal(0.5);
    op(Opcode::add);
    op(Opcode::floor);
  });
  var(t);
  var(m);
  op(Opcode::subtract);
  c.pushReal(0.5);
  op(Opcode::isEqual);
  var(t);
  num(2);
  op(Opcode::modulo);
  num(1);
  op(Opcode::isEqual);
  op(Opcode::logicalAnd);
  var(d);
  num(16);
  op(Opcode::isEqual);
  op(Opcode::logicalAnd);
  var(e);
  minusOne(d);
  op(Opcode::isNotEqual);
  op(Opcode::logicalAnd);
  c.jump(Opcode::JUMP_IF_FALSE, rounded);
  step(t, -1);
  c.label(rounded);
  set(m, [&] { var(t); });
  // Rounding up to a power of ten: one digit more.
  var(m);
  tenTo([&] { var(d); });
  op(Opcode::isGreaterOrEqual);
  c.jump(Opcode::JUMP_IF_FALSE, fits);
  set(m, [&] {
    var(m);
    num(10);
    op(Opcode::divide);
  });
  step(e, 1);
  c.label(fits);
  // t = m's digits: the upper and lower eight apart, as the kernel writes a
  // real of more than 15 digits with an exponent.
  set(t, [&] {
    eightDigits([&] {
      var(m);
      c.pushReal(1E8);
      op(Opcode::divide);
      op(Opcode::floor);
    });
    eightDigits([&] {
      var(m);
      var(m);
      c.pushReal(1E8);
      op(Opcode::divide);
      op(Opcode::floor);
      c.pushReal(1E8);
      op(Opcode::multiply);
      op(Opcode::subtract);
    });
    op(Opcode::concatenate);
  });
  set(t, [&] {
    sub([&] { var(t); },
        [&] {
          num(17);
          var(d);
          op(Opcode::subtract);
        },
        [&] { var(d); });
  });
  set(n, [&] { var(d); });
  c.label(strip);
  var(n);
  num(1);
  op(Opcode::isGreater);
  c.jump(Opcode::JUMP_IF_FALSE, stripped);
  sub([&] { var(t); }, [&] { var(n); }, [&] { num(1); });
  c.pushText("0");
  op(Opcode::isEqual);
  c.jump(Opcode::JUMP_IF_FALSE, stripped);
  step(n, -1);
  c.jump(Opcode::GOTO, strip);
  c.label(stripped);

  // The exponent form when the fixed one would need more than d digits:
  // d digits before the point, or the point's zeros and the digits.
  var(e);
  var(d);
  op(Opcode::isGreaterOrEqual);
  var(e);
  num(0);
  op(Opcode::isLess);
  var(n);
  var(e);
  op(Opcode::subtract);
  num(1);
  op(Opcode::subtract);
  var(d);
  op(Opcode::isGreater);
  op(Opcode::logicalAnd);
  op(Opcode::logicalOr);
  c.jump(Opcode::JUMP_IF_TRUE, exponent);
  var(e);
  num(0);
  op(Opcode::isLess);
  c.jump(Opcode::JUMP_IF_TRUE, negative);
  // A whole number: its digits and the zeros up to the point.
  var(n);
  plusOne(e);
  op(Opcode::isGreater);
  c.jump(Opcode::JUMP_IF_TRUE, fraction);
  set(r, [&] {
    sub([&] { var(t); }, [&] { num(1); }, [&] { var(n); });
    c.pushText("0");
    plusOne(e);
    var(n);
    op(Opcode::subtract);
    op(Opcode::replicate);
    op(Opcode::concatenate);
  });
  c.jump(Opcode::GOTO, sign);
  c.label(fraction);
  set(r, [&] {
    sub([&] { var(t); }, [&] { num(1); }, [&] { plusOne(e); });
    c.pushText(".");
    op(Opcode::concatenate);
    sub([&] { var(t); },
        [&] {
          var(e);
          num(2);
          op(Opcode::add);
        },
        [&] {
          var(n);
          var(e);
          op(Opcode::subtract);
          num(1);
          op(Opcode::subtract);
        });
    op(Opcode::concatenate);
  });
  c.jump(Opcode::GOTO, sign);
  // Below 1: the point, its zeros and the digits.
  c.label(negative);
  set(r, [&] {
    c.pushText(".");
    c.pushText("0");
    var(e);
    op(Opcode::negate);
    num(1);
    op(Opcode::subtract);
    op(Opcode::replicate);
    op(Opcode::concatenate);
    sub([&] { var(t); }, [&] { num(1); }, [&] { var(n); });
    op(Opcode::concatenate);
  });
  c.jump(Opcode::GOTO, sign);
  // One digit, the point and the others, the letter, the exponent's sign
  // and at least two digits.
  c.label(exponent);
  set(r, [&] { sub([&] { var(t); }, [&] { num(1); }, [&] { num(1); }); });
  var(n);
  num(1);
  op(Opcode::isGreater);
  c.jump(Opcode::JUMP_IF_FALSE, single);
  set(r, [&] {
    var(r);
    c.pushText(".");
    op(Opcode::concatenate);
    sub([&] { var(t); }, [&] { num(2); }, [&] { minusOne(n); });
    op(Opcode::concatenate);
  });
  c.label(single);
  set(r, [&] {
    var(r);
    var(l);
    op(Opcode::concatenate);
    var(e);
    num(0);
    op(Opcode::isLess);
    c.pushText("-");
    c.pushText("+");
    op(Opcode::choose);
    op(Opcode::concatenate);
    var(e);
    num(-10);
    op(Opcode::isGreater);
    var(e);
    num(10);
    op(Opcode::isLess);
    op(Opcode::logicalAnd);
    c.pushText("0");
    c.pushText("");
    op(Opcode::choose);
    op(Opcode::concatenate);
    var(e);
    num(0);
    op(Opcode::isLess);
    var(e);
    op(Opcode::negate);
    var(e);
    op(Opcode::choose);
    op(Opcode::concatenate);
  });
  c.label(sign);
  set(r, [&] {
    var(x);
    num(0);
    op(Opcode::isLess);
    c.pushText("-");
    c.pushText(" ");
    op(Opcode::choose);
    var(r);
    op(Opcode::concatenate);
  });
  op(Opcode::RETURN);
}

}  // namespace qv::basic
