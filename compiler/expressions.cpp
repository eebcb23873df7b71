// Expressions: precedence climbing from OR down to the operands, each level
// emitting its opcode after the code of its operands (the stack machine's
// postfix order).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "compiler/parser.h"
#include "compiler/strings.h"

namespace qv::basic {

// A number computed from two: double when either is.
Parser::Expr Parser::numberOf(const Expr& left, const Expr& right) {
  return {Type::Number, false, nullptr, left.isDouble || right.isDouble};
}

Parser::Expr Parser::expression() {
  Nested nested(*this);
  return bitLevel(0);
}

Parser::Expr Parser::comparison() {
  Expr left = additive();
  while (true) {
    const Token& t = peek();
    std::optional<Opcode> op = t.kind == TokenKind::Symbol ? comparisonOpcode(t.key) : std::nullopt;
    if (!op) return left;
    advance();
    additive();
    code_.op(*op);
    code_.op(Opcode::negate);  // true is -1
    left = truth();
  }
}

// '+' adds numbers and joins texts: it joins when either side is known to be
// a text. '&' always joins. Joining a CHR$ call appends its character.
Parser::Expr Parser::additive() {
  Expr left = moduloExpr();
  while (isSymbol("+") || isSymbol("-") || isSymbol("&")) {
    std::string op = advance().key;
    Expr right = moduloExpr();
    if (op == "-") {
      warnIfNotNumber(left, "'-'");
      warnIfNotNumber(right, "'-'");
    }
    bool join =
        op == "&" || (op == "+" && (left.type == Type::String || right.type == Type::String));
    if (join) {
      if (right.chrCall && code_.lastIs(Opcode::characterFromCode))
        code_.replaceLast(Opcode::appendCharacter);
      else
        code_.op(Opcode::concatenate);
      left = {Type::String};
    } else {
      code_.op(op == "+" ? Opcode::add : Opcode::subtract);
      left = numberOf(left, right);
    }
  }
  return left;
}

Parser::Expr Parser::term() {
  Expr left = factor();
  while (isSymbol("*") || isSymbol("/")) {
    const Token& t = advance();
    Expr right = factor();
    std::string needer = "'" + t.key + "'";
    warnIfNotNumber(left, needer);
    warnIfNotNumber(right, needer);
    code_.op(t.key == "*" ? Opcode::multiply : Opcode::divide);
    left = numberOf(left, right);
  }
  return left;
}

// Unary minus binds looser than '^' (-2^2 is -4); a minus before a plain
// number is folded into the number.
Parser::Expr Parser::factor() {
  if (acceptSymbol("+")) {
    Nested nested(*this);
    return factor();
  }
  if (isSymbol("-")) {
    Nested nested(*this);
    advance();
    if (peek().kind == TokenKind::Number && !isSymbol("^", 1)) {
      const Token& n = advance();
      if (n.isInteger && n.number <= 2147483647.0)
        code_.pushInteger(-static_cast<long>(n.number));
      else
        code_.pushReal(-n.number);
      return {Type::Number, false, nullptr, n.isDouble};
    }
    Expr inner = factor();
    warnIfNotNumber(inner, "'-'");
    code_.op(Opcode::negate);
    return numberOf(inner, inner);
  }
  return power();
}

Parser::Expr Parser::power() {
  Expr left = primary();
  while (acceptSymbol("^")) {
    warnIfNotNumber(left, "'^'");
    Expr right = isSymbol("-") ? factor() : primary();
    warnIfNotNumber(right, "'^'");
    code_.op(Opcode::power);
    left = numberOf(left, right);
  }
  return left;
}

Parser::Expr Parser::primary() {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Number:
      advance();
      if (t.isInteger && t.number <= 2147483647.0)
        code_.pushInteger(static_cast<long>(t.number));
      else
        code_.pushReal(t.number);
      return {Type::Number, false, nullptr, t.isDouble};
    case TokenKind::String:
      advance();
      textLiteralFits(t);
      code_.pushText(t.text);
      return {Type::String, false, &t};
    case TokenKind::Name: advance(); return nameValue(t);
    default: break;
  }
  if (acceptSymbol("(")) {
    Expr inner = expression();
    expectSymbol(")");
    inner.chrCall = false;
    return inner;
  }
  failExpected("an expression");
}

Parser::Expr Parser::nameValue(const Token& name) {
  auto c = constants_.find(name.key);
  if (c != constants_.end()) {
    if (c->second.isText) {
      code_.pushText(c->second.text);
      return {Type::String};
    }
    if (c->second.isInteger)
      code_.pushInteger(static_cast<long>(c->second.number));
    else
      code_.pushReal(c->second.number);
    return {Type::Number};
  }
  if (name.key == "input$") return inputCharacters(name);
  std::string key = upperCase(name.key);
  if (key == "STR$") return strCall(name);
  if (key == "VAL") return valCall(name);
  if (key == "RND") return randomCall(name);
  if (key == "INSTR") return instrCall(name);
  if (key == "HEX$") return hexCall(name);
  if (isUserFunction(name.key)) return userFunctionCall(name);
  for (const auto& f : builtinFunctions())
    if (f.name == key) return callBuiltin(name);
  for (const auto& f : inPlaceFunctions())
    if (f.name == key) return inPlaceCall(name, f.op);
  if (isReserved(name.key)) {
    if (reservedWordIs(name.key) != "a keyword") failReserved(name, "a variable");
    fail(name, "expected an expression, found " + describe(name));
  }
  std::string typed = typedKey(name.key);
  Expr type = typeOfKey(typed);
  if (acceptSymbol("(")) {
    int n = variable(typed + "()", name);
    arraysRead_.push_back(&name);
    elementIndex(name);
    code_.pushElement(n);
    return type;
  }
  if (auto parameter = parameterVariable(name.key)) {
    code_.pushVariable(*parameter);
    return type;
  }
  int n = variable(typed, name);
  code_.pushVariable(n);
  if (type.type != Type::String) {
    code_.noteRead(n, reads_.size());
    reads_.push_back(&name);
  }
  return type;
}

// A call of a built-in function: its arguments each compiled apart, then laid
// out as its code says.
Parser::Expr Parser::callBuiltin(const Token& name) {
  std::string key = upperCase(name.key);
  std::vector<const Builtin*> forms;
  for (const auto& f : builtinFunctions())
    if (f.name == key) forms.push_back(&f);
  std::vector<Code> args;
  std::vector<Type> types;
  if (acceptSymbol("(")) {
    if (!isSymbol(")")) {
      do {
        char kind = 'x';
        for (const Builtin* f : forms)
          if (args.size() < f->args.size()) kind = f->args[args.size()];
        size_t m = code_.mark();
        if (kind == 'v') {
          reference(false);
          types.push_back(Type::Any);
        } else {
          Expr e = expression();
          if (kind == 'n') warnIfNotNumber(e, key);
          types.push_back(e.type);
        }
        args.push_back(code_.take(m));
      } while (acceptSymbol(","));
    }
    expectSymbol(")");
  }
  const Builtin* form = nullptr;
  for (const Builtin* f : forms)
    if (f->args.size() == args.size()) form = f;
  if (!form) fail(name, argumentCountError(name.text, forms, args.size()));
  Layout layout = key == "STRING$" ? stringLayout(types[1]) : form->layout;
  if (layout.empty()) {
    for (auto& a : args) code_.put(std::move(a));
    code_.op(form->op);
  } else {
    layOut(layout, args, name);
  }
  return {form->result, key == "CHR$"};
}

// A layout names each argument where its value is needed, maybe twice or out
// of order; each argument still runs once, in the order written. A plain push
// is simply repeated; any other argument needed again, or after one written
// later, is stored in a variable of the compiler's own when its turn comes.
void Parser::layOut(Layout layout, const std::vector<Code>& args, const Token& at) {
  std::vector<int> uses(args.size());
  for (const Step& step : layout)
    if (step.kind == Step::Kind::Argument) ++uses[static_cast<size_t>(step.value)];
  std::vector<int> kept(args.size(), -1);
  std::vector<bool> done(args.size());
  for (size_t i = 0; i < args.size(); ++i) done[i] = isPlainPush(args[i]);
  auto keep = [&](size_t i) {
    kept[i] = keepValue(args[i], at);
    done[i] = true;
  };
  for (const Step& step : layout) {
    switch (step.kind) {
      case Step::Kind::Operation: code_.op(step.op); continue;
      case Step::Kind::Integer: code_.pushInteger(step.value); continue;
      case Step::Kind::EmptyText: code_.pushText(""); continue;
      case Step::Kind::Argument: break;
    }
    size_t i = static_cast<size_t>(step.value);
    if (isPlainPush(args[i])) {
      code_.put(args[i]);
    } else if (kept[i] >= 0) {
      code_.pushVariable(kept[i]);
    } else {
      for (size_t earlier = 0; earlier < i; ++earlier)
        if (!done[earlier]) keep(earlier);
      if (uses[i] > 1) {
        keep(i);
        code_.pushVariable(kept[i]);
      } else {
        code_.put(args[i]);
        done[i] = true;
      }
    }
  }
}

// Code that pushes a constant or a variable as it is, with nothing else run.
bool Parser::isPlainPush(const Code& code) {
  if (code.size() != 1) return false;
  const Item& item = code[0];
  return item.kind == ItemKind::PushInteger || item.kind == ItemKind::PushText ||
         (item.kind == ItemKind::Op &&
          (item.op == Opcode::pushReal || item.op == Opcode::pushVariable));
}

// Runs `code` once, storing its value in a variable of the compiler's own,
// whose number it returns.
int Parser::keepValue(const Code& code, const Token& at) {
  int n = variable(scratch(), at);
  code_.pushVariable(n);
  code_.put(code);
  code_.op(Opcode::assign);
  return n;
}

// UCASE$ and LCASE$ change a text in place, which only a statement can do:
// the text is copied into a variable of the compiler's own before the
// statement that uses it, and changed there.
Parser::Expr Parser::inPlaceCall(const Token& name, Opcode op) {
  expectSymbol("(");
  size_t m = code_.mark();
  expression();
  Code arg = code_.take(m);
  expectSymbol(")");
  int n = variable(scratch(), name);
  prelude_.push_back(withNumber(Opcode::pushVariable, n));
  prelude_.insert(prelude_.end(), arg.begin(), arg.end());
  prelude_.push_back(operation(Opcode::assignStatement));
  prelude_.push_back(withNumber(Opcode::pushVariable, n));
  prelude_.push_back(operation(op));
  code_.pushVariable(n);
  return {Type::String};
}

// A text literal's length goes into one byte of the program.
void Parser::textLiteralFits(const Token& t) {
  if (t.text.size() > 255) fail(t, "a string literal holds at most 255 characters");
}

void Parser::truthValue() {
  if (acceptWord("on"))
    code_.pushInteger(1);
  else if (acceptWord("off"))
    code_.pushInteger(0);
  else
    expression();
}

Parser::Expr Parser::argument(char kind) {
  switch (kind) {
    case 'v': reference(true); return {};
    case 't': truthValue(); return {};
    default: return expression();
  }
}

// A text literal where a number is needed: the run stops there with error 7,
// unless the text reads as a number. Only a text with no digit in it (and no
// &H) is sure not to.
void Parser::warnIfNotNumber(const Expr& e, std::string_view needer) {
  if (!e.text) return;
  const std::string& text = e.text->text;
  if (text.find_first_of("0123456789&") != std::string::npos) return;
  diagnostics_.warning(e.text->at, std::string(needer) + " needs a number, and \"" + text +
                                       "\" does not read as one: the run stops here with error 7");
}

// A variable or an element as the target of a statement: its reference.
int Parser::reference(bool markAssigned) {
  const Token& t = peek();
  if (t.kind != TokenKind::Name) failExpected("a variable");
  if (constants_.count(t.key)) fail(t, t.text + " is a constant");
  if (isReserved(t.key)) failReserved(t, "a variable");
  advance();
  std::string typed = typedKey(t.key);
  if (acceptSymbol("(")) {
    int n = variable(typed + "()", t);
    elementIndex(t);
    code_.pushElement(n);
    return -1;
  }
  int n = variable(typed, t);
  code_.pushVariable(n);
  if (markAssigned) code_.noteAssigned(n);
  if (markAssigned) assigned(t);
  return n;
}

// Hoisted code goes directly before the condition and not before the whole statement, so whatever
// jumps to the condition's start runs it again.
void Parser::condition() {
  size_t m = code_.mark();
  expression();
  flushPrelude(m);
}

// Inserts the hoisted code at the mark and frees the scratch names, so the next statement starts
// again at %0.
void Parser::flushPrelude(size_t mark) {
  if (!prelude_.empty()) {
    code_.insert(mark, prelude_);
    prelude_.clear();
  }
  scratchInUse_ = 0;
}

std::string Parser::scratch() {
  return "%" + std::to_string(scratchInUse_++);
}

}  // namespace qv::basic
