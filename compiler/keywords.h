// The dialect's keywords as data: every word the parser gives a meaning of
// its own (statements with a structure, the words that open, continue and
// close blocks, the second words of statements, the word operators), with
// the arguments it takes and what it does. The lexer, the parser and the
// check for reserved names read it; so can tools that list the language's
// words. The built-in functions and plain statements are in builtins.h.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

namespace qv::basic {

enum class KeywordKind {
  Statement,    // a statement of its own: PRINT, GOTO, DIM ...
  Function,     // a built-in function (the table of builtins.h)
  BlockOpener,  // opens a block: IF, FOR, WHILE, DO, SELECT CASE
  BlockMiddle,  // divides an open block: ELSEIF, ELSE, CASE
  BlockCloser,  // closes one: END IF, NEXT, WEND, LOOP, END SELECT
  SecondWord,   // only inside a statement: THEN, TO, STEP, AS ...
  Operator,     // AND, OR, NOT, MOD
  Comment,      // REM: the rest of the line is a comment
};

// The blocks, in the order of the keyword table's `block` field.
enum class BlockKind { If, For, While, Do, Select };

struct Keyword {
  std::string_view words;  // upper case; the words of a two-word keyword separated by one space
  KeywordKind kind;
  std::string_view args;     // what follows the words, as a reader writes it
  std::string_view summary;  // one line
  int block = -1;            // openers and closers: their BlockKind
  bool reserved = true;      // its first word cannot be a name
};

std::span<const Keyword> keywords();

// The keyword (of this table only) whose words are `lowerWords`, or null.
const Keyword* findKeyword(std::string_view lowerWords);

// The words of a block, from the table: "FOR", "NEXT".
std::string_view blockOpener(BlockKind kind);
std::string_view blockCloser(BlockKind kind);

// Every word that cannot be a name, in upper case: the first words of the
// reserved keywords, of the built-in functions and of the plain statements.
const std::set<std::string>& reservedWords();

// What a reserved word is, for messages: "a built-in function", "a
// statement", "a keyword"; empty for a word that is not reserved.
std::string_view reservedWordIs(std::string_view lowerWord);

}  // namespace qv::basic
