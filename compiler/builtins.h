// The dialect's built-in functions and its plain statements, as data: for each
// its name, its arguments and the byte code it compiles to. Statements with a
// structure of their own (PRINT, IF, FOR, ON ... GOTO, ...) are in the parser.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::basic {

enum class Type { Number, String, Any };

// Argument kinds, one letter each:
//   n  a number          s  a text (a number is taken as its text)
//   x  any value         v  a variable or array element, passed by reference
//   t  a truth value: ON, OFF or a number
//
// `code` is the text form the call compiles to, instructions separated by
// ';', with %1 ... %9 standing for the arguments' code. Empty: the arguments
// in order, then the opcode `op`.
struct Builtin {
  std::string_view name;  // upper case; a statement's words separated by one space
  std::string_view args;
  std::string_view op;
  Type result = Type::Any;
  std::string_view code = {};
};

std::span<const Builtin> builtinFunctions();
std::span<const Builtin> builtinStatements();

// "LEFT$ takes 2 arguments, found 1" for a name whose forms are `forms`.
std::string argumentCountError(std::string_view name, const std::vector<const Builtin*>& forms,
                               size_t found);

// Functions that change a copy of their text in place: the compiler keeps
// the copy in a variable of its own (UCASE$, LCASE$).
struct InPlaceFunction {
  std::string_view name;
  std::string_view op;
};
std::span<const InPlaceFunction> inPlaceFunctions();

}  // namespace qv::basic
