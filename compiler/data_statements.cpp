// DATA, READ and RESTORE. The items of every DATA statement go into two
// arrays of the compiler's own, filled as the program starts: each item's
// text as written, and its value when it reads as a number. READ takes the
// item at a pointer (a variable of the compiler's own) and moves it on;
// RESTORE sets it to the first item, or to the first item at or after a line.
// Past the last item the pointer is an index the tables do not have, so the
// run stops there.
#include <cctype>
#include <cstdlib>
#include <string>

#include "compiler/parser.h"
#include "compiler/strings.h"

namespace qv::basic {

namespace {

constexpr std::string_view kTexts = "%data$()", kNumbers = "%data()", kPointer = "%data";

// The value of a DATA item as Microsoft's BASIC reads a number: a sign,
// digits with one point, an exponent after E or D; &H and &O (or &) numbers.
std::optional<double> dataNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '&') {
    int base = 8;
    size_t i = 1;
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h'))
      base = 16, ++i;
    else if (i < text.size() && (text[i] == 'O' || text[i] == 'o'))
      ++i;
    if (i == text.size()) return std::nullopt;
    double value = 0;
    for (; i < text.size(); ++i) {
      int digit = std::isdigit(static_cast<unsigned char>(text[i]))
                      ? text[i] - '0'
                      : (std::isxdigit(static_cast<unsigned char>(text[i]))
                             ? std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 10
                             : 99);
      if (digit >= base) return std::nullopt;
      value = value * base + digit;
    }
    if (base == 16 && value > 32767 && value <= 65535) value -= 65536;
    return value;
  }
  std::string s(text);
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'E';
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (i < s.size() && s[i] == '.') ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  }
  if (i < s.size() && (s[i] == '!' || s[i] == '#' || s[i] == '%')) ++i;
  if (i != s.size()) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// The lexer hands the items over as written, in one text token.
void Parser::dataStatement() {
  const Token& t = peek();
  if (t.kind != TokenKind::String) return;
  advance();
  std::string_view rest = t.text;
  while (true) {
    std::string_view item;
    size_t comma = 0;
    std::string_view lead = trimmed(rest);
    if (!lead.empty() && lead.front() == '"') {
      size_t close = lead.find('"', 1);
      item = lead.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      comma = lead.find(',', close == std::string_view::npos ? lead.size() : close);
      data_.push_back({std::string(item), std::nullopt, currentLine_});
      rest = comma == std::string_view::npos ? std::string_view() : lead.substr(comma + 1);
    } else {
      comma = rest.find(',');
      item = trimmed(rest.substr(0, comma));
      data_.push_back({std::string(item), dataNumber(item), currentLine_});
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (comma == std::string_view::npos) break;
  }
  if (data_.size() > 32767) fail(t, "a program holds at most 32767 DATA items");
}

void Parser::readDataStatement() {
  do {
    const Token& target = peek();
    reference(true);
    bool text = typedKey(target.key).back() == '$';
    code_.pushVariable(variable(std::string(kPointer), target));
    code_.pushElement(variable(std::string(text ? kTexts : kNumbers), target));
    code_.op(Opcode::assignStatement);
    code_.pushVariable(variable(std::string(kPointer), target));
    code_.pushInteger(1);
    code_.op(Opcode::ADD_ASSIGN);
    readsData_ = true;
  } while (acceptSymbol(","));
}

void Parser::restoreStatement() {
  const Token& at = peek();
  code_.pushVariable(variable(std::string(kPointer), at));
  if (atStatementEnd()) {
    code_.pushInteger(0);
  } else {
    if (at.kind != TokenKind::Number || !at.isInteger) failExpected("a line number");
    targetLabel();
    long line = static_cast<long>(at.number);
    code_.pushVariable(variable("%restore" + std::to_string(line), at));
    restores_.push_back(line);
  }
  code_.op(Opcode::assignStatement);
}

// The tables and the places RESTORE goes to, as the program starts.
void Parser::fillDataTables(Code& start) {
  if (data_.empty() && !readsData_) return;
  Token at;
  CodeGen code;
  auto texts = variables_.number(std::string(kTexts));
  auto numbers = variables_.number(std::string(kNumbers));
  auto pointer = variables_.number(std::string(kPointer));
  if (!texts || !numbers || !pointer) return;
  // With no item at all, the tables have one that READ never reaches.
  long last = data_.empty() ? 0 : static_cast<long>(data_.size()) - 1;
  for (int table : {*texts, *numbers}) {
    code.pushVariable(table);
    code.pushInteger(last);
    code.op(Opcode::DIM);
  }
  code.pushVariable(*pointer);
  code.pushInteger(data_.empty() ? 1 : 0);
  code.op(Opcode::assignStatement);
  for (size_t i = 0; i < data_.size(); ++i) {
    code.pushInteger(static_cast<long>(i));
    code.pushElement(*texts);
    code.pushText(data_[i].text);
    code.op(Opcode::assignStatement);
    if (data_[i].number) {
      code.pushInteger(static_cast<long>(i));
      code.pushElement(*numbers);
      if (*data_[i].number == static_cast<long>(*data_[i].number) &&
          std::abs(*data_[i].number) < 1e9)
        code.pushInteger(static_cast<long>(*data_[i].number));
      else
        code.pushReal(*data_[i].number);
      code.op(Opcode::assignStatement);
    }
  }
  for (long line : restores_) {
    auto n = variables_.number("%restore" + std::to_string(line));
    if (!n) continue;
    size_t first = 0;
    while (first < data_.size() && data_[first].line < line) ++first;
    code.pushVariable(*n);
    code.pushInteger(static_cast<long>(first));
    code.op(Opcode::assignStatement);
  }
  start.insert(start.end(), code.items().begin(), code.items().end());
}

}  // namespace qv::basic
