// Microsoft's INSTR with a start position, and TRON/TROFF: each line's
// number printed in brackets as it runs, while the trace is on (the check
// is emitted only into programs that have TRON).
#include <algorithm>
#include <cctype>
#include <string>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr std::string_view kTrace = "%tron";

}  // namespace

// INSTR(a$, b$) and INSTR(start, a$, b$): where b$ is in a$, from start (1) on; 0 when not.
Parser::Expr Parser::instrCall(const Token& name) {
  expectSymbol("(");
  std::vector<Code> args;
  do {
    size_t m = code_.mark();
    expression();
    args.push_back(code_.take(m));
  } while (acceptSymbol(","));
  expectSymbol(")");
  if (args.size() == 2) args.insert(args.begin(), Code{integerPush(1)});
  if (args.size() != 3)
    fail(name, "INSTR takes 2 or 3 arguments, not " + std::to_string(args.size()));
  // Each argument is read once: kept in a variable unless it is a plain push.
  // The search runs twice, for where and for whether it found.
  for (Code& arg : args)
    if (!isPlainPush(arg)) arg = {withNumber(Opcode::pushVariable, keepValue(arg, name))};
  auto search = [&] {
    code_.put(args[1]);
    code_.put(args[0]);
    code_.pushInteger(65535);
    code_.op(Opcode::substring);
    code_.put(args[2]);
    code_.pushInteger(1);
    code_.op(Opcode::findOccurrence);
  };
  // where + (start - 1) when found (the comparison's 1), 0 when not.
  search();
  code_.put(args[0]);
  code_.pushInteger(1);
  code_.op(Opcode::subtract);
  search();
  code_.pushInteger(0);
  code_.op(Opcode::isGreater);
  code_.op(Opcode::multiply);
  code_.op(Opcode::add);
  // An empty b$ is found at the start, when the start is within a$.
  code_.put(args[2]);
  code_.op(Opcode::length);
  code_.pushInteger(0);
  code_.op(Opcode::isEqual);
  code_.put(args[0]);
  code_.put(args[1]);
  code_.op(Opcode::length);
  code_.op(Opcode::isLessOrEqual);
  code_.op(Opcode::multiply);
  code_.put(args[0]);
  code_.op(Opcode::multiply);
  code_.op(Opcode::add);
  return {Type::Number};
}

// HEX$ in upper case, as Microsoft's: the kernel's text made upper case in a
// variable of the compiler's own before the statement, as UCASE$ does.
Parser::Expr Parser::hexCall(const Token& name) {
  size_t m = code_.mark();
  callBuiltin(name);
  Code text = code_.take(m);
  int n = variable(scratch(), name);
  prelude_.push_back(withNumber(Opcode::pushVariable, n));
  prelude_.insert(prelude_.end(), text.begin(), text.end());
  prelude_.push_back(operation(Opcode::assignStatement));
  prelude_.push_back(withNumber(Opcode::pushVariable, n));
  prelude_.push_back(operation(Opcode::upperCase));
  code_.pushVariable(n);
  return {Type::String};
}

void Parser::prescanTrace() {
  constexpr std::string_view kWord = "tron";
  auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  traced_ = std::search(source_.begin(), source_.end(), kWord.begin(), kWord.end(), sameLetter) !=
            source_.end();
}

void Parser::traceLine(int number) {
  if (!traced_) return;
  std::string after = code_.newLabel();
  code_.pushVariable(variable(std::string(kTrace), peek()));
  code_.jump(Opcode::JUMP_IF_FALSE, after);
  code_.pushText("[" + std::to_string(number) + "]");
  code_.op(Opcode::PRINT_ITEM);
  code_.label(after);
}

void Parser::traceStatement(bool on) {
  code_.pushVariable(variable(std::string(kTrace), peek()));
  code_.pushInteger(on ? 1 : 0);
  code_.op(Opcode::assignStatement);
}

void Parser::tronStatement() {
  traceStatement(true);
}
void Parser::troffStatement() {
  traceStatement(false);
}

// WIDTH n: the console is 80 columns wide; the value is read and left.
void Parser::widthStatement() {
  size_t m = code_.mark();
  expression();
  code_.take(m);
}

// COLOR fg[, bg]: accepted; the values are read and left (the kernel's
// windows take only their few attributes of CONTROL$).
void Parser::colorStatement() {
  size_t m = code_.mark();
  do
    if (!isSymbol(",") && !atStatementEnd()) expression();
  while (acceptSymbol(","));
  code_.take(m);
}

// LOCATE [row] [, [column] [, cursor]]: the cursor to row and column from 1;
// one left out stays where it is; the cursor's visibility is read and left.
void Parser::locateStatement() {
  Code row, column;
  auto part = [&](Code& into) {
    if (isSymbol(",") || atStatementEnd()) return;
    size_t m = code_.mark();
    expression();
    into = code_.take(m);
  };
  part(row);
  if (acceptSymbol(",")) part(column);
  if (acceptSymbol(",")) {
    Code cursor;
    part(cursor);
  }
  auto place = [&](Code& given, Opcode current) {
    if (given.empty()) {
      code_.pushInteger(0);
      code_.op(current);
      return;
    }
    code_.put(std::move(given));
    code_.pushInteger(1);
    code_.op(Opcode::subtract);
  };
  place(column, Opcode::cursorColumn);
  place(row, Opcode::cursorRow);
  code_.op(Opcode::cursorControl);
  code_.op(Opcode::PRINT_ITEM);
}

// BEEP: a quarter of a second at 800 Hz.
void Parser::beepStatement() {
  code_.pushInteger(800);
  code_.pushInteger(4);
  code_.op(Opcode::SOUND);
}

// KEY OFF and KEY ON alone (the function-key line) are accepted; KEY OFF k$
// is the key event statement.
void Parser::keyStatement() {
  if ((isWord("off") || isWord("on")) && peek(1).kind != TokenKind::Name &&
      (peek(1).kind == TokenKind::Colon || peek(1).kind == TokenKind::LineEnd ||
       peek(1).kind == TokenKind::End || isWord("else", 1))) {
    advance();
    return;
  }
  --pos_;
  if (!plainStatement()) failExpected("a statement");
}

}  // namespace qv::basic
