// The lexer: BASIC source text to tokens, made as the parser reads on. Names
// are kept as written and as a lower-case key (names are read without case);
// REM and ' comments end the line; a number at the start of a line is its line
// number.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"

namespace qv::basic {

enum class TokenKind {
  End,      // end of the source
  LineEnd,  // end of a line
  Colon,    // ':' between statements
  Number,   // integer or real literal
  String,   // "text"
  Name,     // a name or keyword, with its '$' if it has one
  Symbol,   // an operator or punctuation: + - * / ^ & = <> < > <= >= ( ) , ; # += -= ...
};

struct Token {
  TokenKind kind = TokenKind::End;
  SourcePlace at;
  std::string text;  // as written (a string literal without its quotes)
  std::string key;   // Name: lower case; Symbol: the symbol
  double number = 0;
  bool isInteger = false;   // a Number written without '.' or exponent
  bool startsLine = false;  // first token of its line
  bool isDouble = false;    // a Number of double precision: D exponent, '#', more than 7 digits
};

// Reads the source a token at a time, so that the parser can stop early and
// never holds the tokens of what it did not read.
class Lexer {
 public:
  Lexer(std::string_view source, Diagnostics& diagnostics);
  Token next();  // after the last line's end, TokenKind::End at every call

 private:
  void scan();  // scans on, queueing the tokens it makes (maybe none)
  SourcePlace place() const;
  Token& push(TokenKind kind, std::string text, size_t length);
  void skipToLineEnd();
  void string();
  void number();
  void hexNumber();
  void octalNumber();
  bool typeSuffixAt(size_t p) const;
  void name();
  void dataItems();
  void symbol();

  std::string_view src_;
  Diagnostics& diagnostics_;
  std::deque<Token> queue_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
  bool lineEnded_ = true;  // no line end is due: nothing since the last one
};

}  // namespace qv::basic
