// The lexer: source text to tokens, one at a time as the parser asks for them.
#include "compiler/lexer.h"

#include "compiler/keywords.h"
#include "compiler/strings.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace qv::basic {

namespace {

// The cast is needed because the <cctype> functions are undefined for negative values, which a
// plain char above 127 can be.
bool isNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

}  // namespace

// The source is kept as a view and the diagnostics as a reference, so both must outlive the lexer.
Lexer::Lexer(std::string_view source, Diagnostics& diagnostics)
    : src_(source), diagnostics_(diagnostics) {}

// Scans until a token is made; at the end of the source a last line end, then
// the end, again at every call. Blank lines make no tokens of their own.
Token Lexer::next() {
  while (queue_.empty()) scan();
  Token t = std::move(queue_.front());
  queue_.pop_front();
  // End goes back into the queue, so the queue is never empty again and scan() is not called after
  // the end.
  if (t.kind != TokenKind::End) return t;
  queue_.push_back(t);
  return t;
}

void Lexer::scan() {
  // Full diagnostics end the source early. The parser then sees an ordinary line end and End, and
  // needs no separate way to stop.
  if (pos_ >= src_.size() || diagnostics_.full()) {
    Token end;
    end.kind = TokenKind::LineEnd;
    end.at = place();
    if (!lineEnded_) queue_.push_back(end);
    end.kind = TokenKind::End;
    queue_.push_back(end);
    return;
  }
  char c = src_[pos_];
  // The order matters: push() takes the place from the old line and clears both flags, so the line
  // count moves on and the flags are set after it. A blank line advances the position without a
  // token.
  if (c == '\n') {
    if (!lineEnded_)
      push(TokenKind::LineEnd, "\n", 1);
    else
      ++pos_;
    lineEnded_ = true;
    ++line_;
    lineStart_ = pos_;
    atLineStart_ = true;
    return;
  }
  // Carriage returns count as blanks, so CR LF line ends work. atLineStart_ stays as it is, and an
  // indented line number still starts its line.
  if (c == ' ' || c == '\t' || c == '\r') {
    ++pos_;
    return;
  }
  if (c == '\'') {
    skipToLineEnd();
    return;
  }
  // An '&' begins a number only when a fitting digit follows. "&H1F" is hexadecimal and "&17"
  // octal, but "&HZ" falls through to the symbol '&' and then the name HZ.
  if (c == '"') {
    string();
  } else if (isDigit(c) || (c == '.' && pos_ + 1 < src_.size() && isDigit(src_[pos_ + 1]))) {
    number();
  } else if (c == '&' && pos_ + 1 < src_.size() &&
             (src_[pos_ + 1] == 'H' || src_[pos_ + 1] == 'h') && pos_ + 2 < src_.size() &&
             std::isxdigit(static_cast<unsigned char>(src_[pos_ + 2]))) {
    hexNumber();
  } else if (c == '&' && pos_ + 1 < src_.size() &&
             (isOctalDigit(src_[pos_ + 1]) ||
              ((src_[pos_ + 1] == 'O' || src_[pos_ + 1] == 'o') && pos_ + 2 < src_.size() &&
               isOctalDigit(src_[pos_ + 2])))) {
    octalNumber();
  } else if (isNameStart(c)) {
    name();
  } else {
    symbol();
  }
}

SourcePlace Lexer::place() const {
  return {line_, static_cast<int>(pos_ - lineStart_) + 1};
}

// The place is taken before pos_ moves past the token. The reference returned lets the caller fill
// in key or number, which must happen before next() moves the token out.
Token& Lexer::push(TokenKind kind, std::string text, size_t length) {
  Token t;
  t.kind = kind;
  t.at = place();
  t.text = std::move(text);
  t.startsLine = atLineStart_;
  atLineStart_ = false;
  lineEnded_ = false;
  pos_ += length;
  queue_.push_back(std::move(t));
  return queue_.back();
}

void Lexer::skipToLineEnd() {
  while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
}

void Lexer::string() {
  size_t start = pos_;
  // A quote has no escape inside a literal: "a""b" gives two String tokens, a and b.
  size_t end = src_.find_first_of("\"\n", start + 1);
  if (end == std::string_view::npos || src_[end] != '"') {
    // The token is made in spite of the error, up to but without the line feed, so parsing goes on
    // and the next line is counted properly.
    diagnostics_.error(place(), "string literal has no closing quote");
    end = end == std::string_view::npos ? src_.size() : end;
    push(TokenKind::String, std::string(src_.substr(start + 1, end - start - 1)), end - start);
    return;
  }
  push(TokenKind::String, std::string(src_.substr(start + 1, end - start - 1)), end - start + 1);
}

void Lexer::number() {
  size_t start = pos_, p = pos_;
  bool integer = true;
  while (p < src_.size() && isDigit(src_[p])) ++p;
  if (p < src_.size() && src_[p] == '.') {
    integer = false;
    ++p;
    while (p < src_.size() && isDigit(src_[p])) ++p;
  }
  // Digits on both sides of the point count, leading zeros too: 3.141592 has 7 and stays single,
  // 3.1415926 has 8 and is double.
  size_t digits = 0;
  for (size_t i = start; i < p; ++i) digits += isDigit(src_[i]);
  bool isDouble = digits > 7;
  // strchr() also finds the terminating zero, hence the test for '\0'. The letter is taken only if
  // digits follow, after an optional sign, so "2ELSE" reads as 2 and the name ELSE.
  if (p < src_.size() && src_[p] != '\0' && std::strchr("eEdD", src_[p])) {
    size_t q = p + 1;
    if (q < src_.size() && (src_[q] == '+' || src_[q] == '-')) ++q;
    if (q < src_.size() && isDigit(src_[q])) {
      integer = false;
      isDouble = isDouble || src_[p] == 'd' || src_[p] == 'D';
      p = q;
      while (p < src_.size() && isDigit(src_[p])) ++p;
    }
  }
  std::string text(src_.substr(start, p - start));
  // strtod() knows no D exponent, so 1D5 is converted, and kept in the token's text, as 1E5.
  for (char& ch : text)
    if (ch == 'd' || ch == 'D') ch = 'E';
  // A type suffix: '#' double, '!' single, '%' integer, '&' long.
  if (p < src_.size() && src_[p] != '\0' && std::strchr("#!%&", src_[p])) {
    // A suffix overrules the digit count: 123456789& is not double, 1# is. It is consumed but left
    // out of the text.
    isDouble = src_[p] == '#';
    if (src_[p] == '!' || src_[p] == '#') integer = false;
    ++p;
  }
  double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) diagnostics_.error(place(), "number " + text + " is too large");
  Token& t = push(TokenKind::Number, text, p - start);
  t.number = std::isfinite(value) ? value : 0;
  t.isInteger = integer;
  t.isDouble = isDouble;
}

// &O17 or &17: octal.
void Lexer::octalNumber() {
  size_t start = pos_, p = pos_ + 1;
  if (src_[p] == 'O' || src_[p] == 'o') ++p;
  double value = 0;
  while (p < src_.size() && isOctalDigit(src_[p])) value = value * 8 + (src_[p++] - '0');
  Token& t = push(TokenKind::Number, std::string(src_.substr(start, p - start)), p - start);
  // push() has already moved pos_, so the error takes its place from the token. Values from 32768
  // wrap to the negative half: &100000 is -32768 and &177777 is -1.
  if (value > 65535) diagnostics_.error(t.at, "octal number " + t.text + " is too large");
  t.number = value > 32767 && value <= 65535 ? value - 65536 : value;
  t.isInteger = true;
}

void Lexer::hexNumber() {
  size_t start = pos_, p = pos_ + 2;
  while (p < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[p]))) ++p;
  std::string text(src_.substr(start, p - start));
  double value = 0;
  for (size_t i = 2; i < text.size(); ++i)
    value = value * 16 + std::stoi(std::string(1, text[i]), nullptr, 16);
  // Ten characters are "&H" and eight digits, and leading zeros count towards them. The wrap below
  // goes by value: &HFFFF becomes -1, &H10000 stays 65536.
  if (text.size() > 10) diagnostics_.error(place(), "hexadecimal number " + text + " is too large");
  Token& t = push(TokenKind::Number, text, p - start);
  t.number = value > 32767 && value <= 65535 ? value - 65536 : value;  // 16 bits are signed
  t.isInteger = true;
}

// A name's type suffix: '$', '%', '!', '#' (not before a digit, as in
// PRINT#1), '&' (not before what could follow the joining '&').
bool Lexer::typeSuffixAt(size_t p) const {
  // The caller makes sure that p is inside the source. A& before a blank is a long's name, while
  // A&B joins two names. In A&=1 the '&' belongs to the name, so the symbol "&=" arises only where
  // no name takes the '&', as in A$&=B$.
  char c = src_[p];
  char after = p + 1 < src_.size() ? src_[p + 1] : '\n';
  switch (c) {
    case '$':
    case '%':
    case '!': return true;
    case '#': return !isDigit(after);
    case '&': return !isNameChar(after) && after != '"' && after != '(' && after != '.';
    default: return false;
  }
}

void Lexer::name() {
  size_t start = pos_, p = pos_;
  while (p < src_.size() && isNameChar(src_[p])) ++p;
  if (p < src_.size() && typeSuffixAt(p)) ++p;
  std::string text(src_.substr(start, p - start));
  std::string key = lowerCase(text);
  // The whole name is compared, so REMARK is an ordinary name. REM makes no token, and the line
  // feed stays for scan().
  if (const Keyword* k = findKeyword(key); k && k->kind == KeywordKind::Comment) {
    skipToLineEnd();
    return;
  }
  bool data = key == "data";
  Token& t = push(TokenKind::Name, text, p - start);
  t.key = std::move(key);
  // DATA is followed by one String token in every case, even an empty one, so the parser can rely
  // on the pair.
  if (data) dataItems();
}

// DATA's items as written, to the end of the statement (a ':' outside quotes).
void Lexer::dataItems() {
  // Blanks and quotes are kept: DATA 1,"a:b":PRINT gives the text ' 1,"a:b"', and the second colon
  // ends it. An open quote reaches to the line feed at most.
  size_t start = pos_, p = pos_;
  bool quoted = false;
  while (p < src_.size() && src_[p] != '\n' && (quoted || src_[p] != ':')) {
    if (src_[p] == '"') quoted = !quoted;
    ++p;
  }
  push(TokenKind::String, std::string(src_.substr(start, p - start)), p - start);
}

void Lexer::symbol() {
  // Pairs are tried before single characters, otherwise "<=" would come out as '<' and '='.
  static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "+=", "-=", "*=", "/=", "^=", "&="};
  static constexpr std::string_view kOne = "+-*/\\^&=<>(),;:#?";
  std::string_view rest = src_.substr(pos_);
  for (std::string_view two : kTwo) {
    if (rest.substr(0, 2) == two) {
      push(TokenKind::Symbol, std::string(two), 2).key = std::string(two);
      return;
    }
  }
  char c = src_[pos_];
  if (c == ':') {
    push(TokenKind::Colon, ":", 1).key = ":";
    return;
  }
  if (kOne.find(c) != std::string_view::npos) {
    push(TokenKind::Symbol, std::string(1, c), 1).key = std::string(1, c);
    return;
  }
  // The character must be stepped over, since next() keeps scanning until a token appears and
  // would otherwise meet it forever.
  diagnostics_.error(place(), std::string("unexpected character '") + c + "'");
  ++pos_;
}

}  // namespace qv::basic
