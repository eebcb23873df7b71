// The lexer: BASIC source text to tokens. Names are kept as written and as a
// lower-case key (names are read without case); REM and ' comments end the
// line; a number at the start of a line is its line number.
#pragma once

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
};

std::vector<Token> tokenize(std::string_view source, Diagnostics& diagnostics);

}  // namespace qv::basic
