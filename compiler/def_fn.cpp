// DEF FN: a function of one expression, its parameters local to it. Each
// call compiles the body again where it is called, its arguments first kept
// in variables of the compiler's own that stand for the parameters; every
// other name in the body is the program's variable of that name.
#include <string>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

bool isFunctionName(const std::string& key) {
  return key.size() > 2 && key.compare(0, 2, "fn") == 0;
}

}  // namespace

void Parser::defStatement() {
  const Token& name = peek();
  if (name.kind != TokenKind::Name || !isFunctionName(name.key))
    fail(name, "DEF needs a function name that begins with FN: DEF FNA(X) = X * X");
  advance();
  UserFunction f;
  f.at = &name;
  if (acceptSymbol("(")) {
    do {
      const Token& p = nameToken("a parameter");
      f.parameters.push_back(p.key);
    } while (acceptSymbol(","));
    expectSymbol(")");
  }
  if (!isSymbol("=")) fail(peek(), "DEF FN without =: DEF " + name.text + "(X) = expression");
  advance();
  f.body = pos_;
  if (atStatementEnd()) failExpected("the function's expression");
  skipStatement();
  userFunctions_[name.key] = f;
}

// Every name that begins with FN is a function's.
bool Parser::isUserFunction(const std::string& key) const {
  return isFunctionName(key);
}

Parser::Expr Parser::userFunctionCall(const Token& name) {
  auto found = userFunctions_.find(name.key);
  if (found == userFunctions_.end())
    fail(name, name.text + " is not defined: its DEF FN must come before it");
  const UserFunction& f = found->second;
  if (expanding_.count(name.key)) fail(name, name.text + " calls itself, which DEF FN cannot");
  std::map<std::string, int> parameters;
  size_t given = 0;
  if (acceptSymbol("(")) {
    do {
      size_t m = code_.mark();
      expression();
      Code arg = code_.take(m);
      int kept = keepValue(arg, name);
      if (given < f.parameters.size()) parameters[f.parameters[given]] = kept;
      ++given;
    } while (acceptSymbol(","));
    expectSymbol(")");
  }
  if (given != f.parameters.size())
    fail(name, name.text + " takes " + std::to_string(f.parameters.size()) +
                   (f.parameters.size() == 1 ? " argument" : " arguments") + ", not " +
                   std::to_string(given));
  size_t resume = pos_;
  std::swap(parameters, parameters_);
  expanding_.insert(name.key);
  pos_ = f.body;
  Expr e;
  try {
    e = expression();
  } catch (const SyntaxError&) {
    pos_ = resume;
    expanding_.erase(name.key);
    std::swap(parameters, parameters_);
    throw;
  }
  pos_ = resume;
  expanding_.erase(name.key);
  std::swap(parameters, parameters_);
  return {name.key.back() == '$' ? Type::String : e.type};
}

std::optional<int> Parser::parameterVariable(const std::string& key) const {
  auto p = parameters_.find(key);
  if (p == parameters_.end()) return std::nullopt;
  return p->second;
}

}  // namespace qv::basic
