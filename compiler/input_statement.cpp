// INPUT and LINE INPUT. INPUT reads a line and takes it apart at its commas
// (a field may be quoted, so that it holds commas); when the line has too
// few or too many fields, or a field for a numeric variable is not a number,
// it says "?Redo from start" and asks again, and only a good line changes the
// variables. The taking apart is a routine of byte code (inputField) that
// the compiler adds once to the programs that use it.
#include "compiler/parser.h"

namespace qv::basic {

namespace {

// Variables of the compiler's own: no BASIC name starts with '%'.
constexpr const char* kLine = "%input$";   // what is left of the line
constexpr const char* kKept = "%inkept$";  // the whole line, for the second pass
constexpr const char* kField = "%field$";  // the field taken
constexpr const char* kComma = "%comma";   // 1: a comma ended the field
constexpr const char* kGood = "%good";     // 0 once the line is found wrong

}  // namespace

// INPUT [;] ["prompt" (;|,)] variable, ...       (several variables)
// INPUT [;] ["prompt" (;|,)] variable FIELD settings  (one, edited in place)
// LINE INPUT [;] ["prompt" (;|,)] variable$
void Parser::inputStatement() {
  readInput(false);
}

void Parser::readInput(bool wholeLine) {
  const Token& at = tokens_[pos_ - 1];
  bool newline = !acceptSymbol(";");
  Code prompt;
  bool question = true;
  if (peek().kind == TokenKind::String) {
    size_t m = code_.mark();
    expression();
    prompt = code_.take(m);
    question = acceptSymbol(";");
    if (!question) expectSymbol(",");
  }
  if (wholeLine) question = false;
  std::vector<Code> targets;
  std::vector<bool> numeric;
  do {
    const Token& name = peek();
    size_t m = code_.mark();
    reference(true);
    targets.push_back(code_.take(m));
    numeric.push_back(name.key.back() != '$');
  } while (!wholeLine && acceptSymbol(","));
  if (wholeLine && numeric[0]) fail(at, "LINE INPUT reads into a text variable");

  if (wholeLine || isWord("field")) {
    if (targets.size() > 1) fail(peek(), "INPUT ... FIELD reads one variable");
    if (!prompt.empty()) {
      code_.put(prompt);
      code_.op(Opcode::PRINT_ITEM);
    }
    code_.put(targets[0]);
    code_.pushInteger(newline ? 1 : 0);
    static constexpr int kDefaults[] = {255, 255, 0, 0, 0};  // length, width, keep, cursor, any key
    size_t given = 0;
    if (acceptWord("field")) {
      do {
        if (given == 5) fail(peek(), "INPUT ... FIELD takes at most 5 settings");
        expression();
        ++given;
      } while (acceptSymbol(","));
    }
    for (size_t i = given; i < 5; ++i) code_.pushInteger(kDefaults[i]);
    code_.op(Opcode::INPUT_LINE);
    if (wholeLine) {  // the blanks at the end of the line are dropped
      code_.put(targets[0]);
      code_.put(targets[0]);
      code_.op(Opcode::trimRight);
      code_.op(Opcode::assignStatement);
    }
    return;
  }

  int line = variable(kLine, at), kept = variable(kKept, at), field = variable(kField, at),
      comma = variable(kComma, at), good = variable(kGood, at);
  if (inputField_.empty()) inputField_ = code_.newLabel();
  auto store = [&](int to, auto value) {
    code_.pushVariable(to);
    value();
    code_.op(Opcode::assign);
  };
  // good = good AND (the condition pushed by `test`)
  auto require = [&](auto test) {
    store(good, [&] {
      code_.pushVariable(good);
      test();
      code_.op(Opcode::logicalAnd);
    });
  };

  std::string ask = code_.newLabel(), accepted = code_.newLabel();
  code_.label(ask);
  if (!prompt.empty()) {
    code_.put(prompt);
    code_.op(Opcode::PRINT_ITEM);
  }
  if (question) {
    code_.pushText("? ");
    code_.op(Opcode::PRINT_ITEM);
  }
  code_.pushVariable(kept);
  code_.pushInteger(newline ? 1 : 0);
  for (int setting : {255, 255, 0, 0, 0}) code_.pushInteger(setting);
  code_.op(Opcode::INPUT_LINE);

  // First pass: the fields are counted and checked.
  store(line, [&] { code_.pushVariable(kept); });
  store(good, [&] { code_.pushInteger(1); });
  for (size_t i = 0; i < targets.size(); ++i) {
    code_.jump(Opcode::GOSUB, inputField_);
    if (numeric[i])
      require([&] {
        code_.pushVariable(field);
        code_.op(Opcode::isNumeric);
        code_.pushVariable(field);
        code_.pushText("");
        code_.op(Opcode::isEqual);
        code_.op(Opcode::logicalOr);
      });
    bool last = i + 1 == targets.size();
    require([&] {
      code_.pushVariable(comma);
      code_.pushInteger(last ? 0 : 1);
      code_.op(Opcode::isEqual);
    });
  }
  code_.pushVariable(good);
  code_.jump(Opcode::JUMP_IF_TRUE, accepted);
  code_.pushText("?Redo from start");
  code_.op(Opcode::PRINT_ITEM);
  code_.op(Opcode::PRINT_END_OF_LINE);
  code_.jump(Opcode::GOTO, ask);

  // Second pass: the fields go into the variables.
  code_.label(accepted);
  store(line, [&] { code_.pushVariable(kept); });
  for (size_t i = 0; i < targets.size(); ++i) {
    code_.jump(Opcode::GOSUB, inputField_);
    code_.put(targets[i]);
    code_.pushVariable(field);
    if (numeric[i]) {  // "" is 0
      code_.op(Opcode::isNumeric);
      code_.pushVariable(field);
      code_.pushInteger(0);
      code_.op(Opcode::choose);
      code_.pushInteger(0);
      code_.op(Opcode::add);
    }
    code_.op(Opcode::assignStatement);
  }
}

// The routine that takes the next field off the front of the line: blanks
// before it are skipped; a quoted field ends at its closing quote, which only
// blanks and a comma may follow; another ends at a comma, without the blanks
// before it. Sets the field and whether a comma ended it; a line wrong after
// a closing quote makes `good` 0.
void Parser::emitInputField() {
  if (inputField_.empty()) return;
  const Token& at = peek();
  int line = variable(kLine, at), field = variable(kField, at), comma = variable(kComma, at),
      good = variable(kGood, at), q = variable("%quote", at);
  auto store = [&](int to, auto value) {
    code_.pushVariable(to);
    value();
    code_.op(Opcode::assign);
  };
  auto first = [&] {  // LEFT$(line, 1)
    code_.pushVariable(line);
    code_.pushInteger(1);
    code_.pushInteger(1);
    code_.op(Opcode::substring);
  };
  auto dropTo = [&](auto start) {  // line = MID$(line, start)
    store(line, [&] {
      code_.pushVariable(line);
      start();
      code_.pushInteger(65535);
      code_.op(Opcode::substring);
    });
  };
  auto skipBlanks = [&] {
    std::string top = code_.newLabel(), done = code_.newLabel();
    code_.label(top);
    first();
    code_.pushText(" ");
    code_.op(Opcode::isEqual);
    code_.jump(Opcode::JUMP_IF_FALSE, done);
    dropTo([&] { code_.pushInteger(2); });
    code_.jump(Opcode::GOTO, top);
    code_.label(done);
  };
  auto find = [&](std::string_view what) {  // q = INSTR(line, what)
    store(q, [&] {
      code_.pushVariable(line);
      code_.pushText(what);
      code_.pushInteger(1);
      code_.op(Opcode::findOccurrence);
    });
  };
  auto takeToQ = [&](bool trimmed) {  // field = LEFT$(line, q - 1), line = MID$(line, q + 1)
    store(field, [&] {
      code_.pushVariable(line);
      code_.pushInteger(1);
      code_.pushVariable(q);
      code_.pushInteger(1);
      code_.op(Opcode::subtract);
      code_.op(Opcode::substring);
      if (trimmed) code_.op(Opcode::trimRight);
    });
    dropTo([&] {
      code_.pushVariable(q);
      code_.pushInteger(1);
      code_.op(Opcode::add);
    });
  };
  std::string plain = code_.newLabel(), lastField = code_.newLabel(), wrong = code_.newLabel();
  code_.label(inputField_);
  store(comma, [&] { code_.pushInteger(0); });
  skipBlanks();
  first();
  code_.pushText("\"");
  code_.op(Opcode::isEqual);
  code_.jump(Opcode::JUMP_IF_FALSE, plain);
  // "quoted", then blanks, then a comma or the end
  dropTo([&] { code_.pushInteger(2); });
  find("\"");
  std::string closed = code_.newLabel();
  code_.pushVariable(q);
  code_.jump(Opcode::JUMP_IF_TRUE, closed);
  store(q, [&] {
    code_.pushVariable(line);
    code_.op(Opcode::length);
    code_.pushInteger(1);
    code_.op(Opcode::add);
  });
  code_.label(closed);
  takeToQ(false);
  skipBlanks();
  code_.pushVariable(line);
  code_.pushText("");
  code_.op(Opcode::isEqual);
  code_.jump(Opcode::JUMP_IF_TRUE, lastField);
  first();
  code_.pushText(",");
  code_.op(Opcode::isEqual);
  code_.jump(Opcode::JUMP_IF_FALSE, wrong);
  dropTo([&] { code_.pushInteger(2); });
  store(comma, [&] { code_.pushInteger(1); });
  code_.op(Opcode::RETURN);
  code_.label(wrong);
  store(good, [&] { code_.pushInteger(0); });
  store(line, [&] { code_.pushText(""); });
  code_.op(Opcode::RETURN);
  // plain, up to a comma or the end
  code_.label(plain);
  find(",");
  std::string hasComma = code_.newLabel();
  code_.pushVariable(q);
  code_.jump(Opcode::JUMP_IF_TRUE, hasComma);
  store(field, [&] {
    code_.pushVariable(line);
    code_.op(Opcode::trimRight);
  });
  store(line, [&] { code_.pushText(""); });
  code_.op(Opcode::RETURN);
  code_.label(hasComma);
  takeToQ(true);
  store(comma, [&] { code_.pushInteger(1); });
  code_.label(lastField);
  code_.op(Opcode::RETURN);
}

}  // namespace qv::basic

namespace qv::basic {

// INPUT$(n): waits for n keys, shown nowhere, and gives them as one text. The
// waiting is a loop, which only statements make: it runs before the
// statement that uses the text, in variables of the compiler's own.
Parser::Expr Parser::inputCharacters(const Token& name) {
  expectSymbol("(");
  size_t m = code_.mark();
  int count = variable(scratch(), name), text = variable(scratch(), name);
  std::string top = code_.newLabel(), done = code_.newLabel();
  code_.pushVariable(count);
  expression();
  code_.op(Opcode::assignStatement);
  expectSymbol(")");
  code_.pushVariable(text);
  code_.pushText("");
  code_.op(Opcode::assignStatement);
  code_.label(top);
  code_.pushVariable(count);
  code_.pushInteger(0);
  code_.op(Opcode::isGreater);
  code_.jump(Opcode::JUMP_IF_FALSE, done);
  code_.pushVariable(text);
  code_.pushVariable(text);
  code_.op(Opcode::waitKey);
  code_.op(Opcode::concatenate);
  code_.op(Opcode::assignStatement);
  code_.pushVariable(count);
  code_.pushVariable(count);
  code_.pushInteger(1);
  code_.op(Opcode::subtract);
  code_.op(Opcode::assignStatement);
  code_.jump(Opcode::GOTO, top);
  code_.label(done);
  Code loop = code_.take(m);
  prelude_.insert(prelude_.end(), loop.begin(), loop.end());
  code_.pushVariable(text);
  return {Type::String};
}

}  // namespace qv::basic
