// Variables' types: a name's suffix ($ string, % integer, & long, ! single,
// # double) or, without one, the type its first letter has from DEFINT,
// DEFLNG, DEFSNG, DEFDBL and DEFSTR (single unless they say otherwise). A name
// and the same name with its type's suffix are one variable; singles are
// kept without a suffix.
#include <cctype>
#include <string_view>
#include <utility>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

bool isSuffix(char c) {
  return c == '$' || c == '%' || c == '&' || c == '!' || c == '#';
}

}  // namespace

std::string Parser::typedKey(const std::string& key) const {
  if (key.empty() || key[0] == '%') return key;
  char last = key.back();
  if (last == '!') return key.substr(0, key.size() - 1);
  if (isSuffix(last)) return key;
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  char suffix = letter >= 'a' && letter <= 'z' ? defaultTypes_[letter - 'a'] : '!';
  return suffix == '!' ? key : key + suffix;
}

Parser::Expr Parser::typeOfKey(const std::string& key) {
  char last = key.empty() ? ' ' : key.back();
  if (last == '$') return {Type::String};
  Expr e{Type::Number};
  e.isDouble = last == '#' || last == '&';  // a long's 10 digits print in full
  return e;
}

// Numeric variables read 0 before their first assignment: the program
// starts by setting them (all but those kept across CHAIN), and CLEAR,
// which empties them, is followed by setting them again.
void Parser::zeroNumericVariables() {
  Code zeros;
  for (const auto& [key, number] : variables_.all()) {
    if (number < commonCount_ || key[0] == '%' || key.back() == '$' || key.back() == ')') continue;
    zeros.push_back(withNumber(Opcode::pushVariable, number));
    zeros.push_back(integerPush(0));
    zeros.push_back(operation(Opcode::assignStatement));
  }
  if (zeros.empty()) return;
  const Code& items = code_.items();
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].kind == ItemKind::Op && items[i].op == Opcode::CLEAR) code_.insert(i + 1, zeros);
  code_.insert(0, zeros);
}

// DEFINT A-C, X: the letters and ranges of letters after the word.
bool Parser::defTypeStatement() {
  static constexpr std::pair<std::string_view, char> kWords[] = {
      {"defint", '%'}, {"deflng", '&'}, {"defsng", '!'}, {"defdbl", '#'}, {"defstr", '$'}};
  char suffix = 0;
  for (const auto& [word, type] : kWords)
    if (isWord(word)) suffix = type;
  if (!suffix) return false;
  advance();
  do {
    const Token& from = peek();
    if (from.kind != TokenKind::Name || from.key.size() != 1 || !std::isalpha(from.key[0]))
      failExpected("a letter");
    advance();
    char first = from.key[0], last = first;
    if (acceptSymbol("-")) {
      const Token& to = peek();
      if (to.kind != TokenKind::Name || to.key.size() != 1 || !std::isalpha(to.key[0]))
        failExpected("a letter");
      advance();
      last = to.key[0];
    }
    if (last < first) fail(from, "the range of letters runs backwards");
    for (char c = first; c <= last; ++c) defaultTypes_[c - 'a'] = suffix;
  } while (acceptSymbol(","));
  return true;
}

}  // namespace qv::basic
