// The dialect's built-in functions and its plain statements, as data: for each
// its name, its arguments and the byte code it compiles to. Statements with a
// structure of their own (PRINT, IF, FOR, ON ... GOTO, ...) are in the parser.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core/opcode_info.h"

namespace qv::basic {

enum class Type { Number, String, Any };

// Argument kinds, one letter each:
//   n  a number          s  a text (a number is taken as its text)
//   x  any value         v  a variable or array element, passed by reference
//   t  a truth value: ON, OFF or a number
//
// A layout is the code a call compiles to, step by step: an argument's code,
// an opcode, or a push of a constant. Without one, a call is its arguments
// in order, then the opcode `op`.
struct Step {
  enum class Kind : uint8_t { Argument, Operation, Integer, EmptyText };
  Kind kind;
  Opcode op = Opcode::END;
  int32_t value = 0;  // the argument (from 0) or the integer
  constexpr Step(Opcode code) : kind(Kind::Operation), op(code) {}  // NOLINT: reads as an opcode
  constexpr Step(Kind k, int32_t v) : kind(k), value(v) {}
};
constexpr Step argument(int n) {  // n from 1, as the arguments are written
  return {Step::Kind::Argument, n - 1};
}
constexpr Step integer(int32_t value) {
  return {Step::Kind::Integer, value};
}
inline constexpr Step kEmptyText{Step::Kind::EmptyText, 0};
using Layout = std::span<const Step>;

struct Builtin {
  std::string_view name;  // upper case; a statement's words separated by one space
  std::string_view args;
  Opcode op;
  Type result = Type::Any;
  Layout layout = {};
};

std::span<const Builtin> builtinFunctions();
std::span<const Builtin> builtinStatements();

// STRING$(n, c)'s layout for a character argument c of the kind `character`.
Layout stringLayout(Type character);

// "LEFT$ takes 2 arguments, found 1" for a name whose forms are `forms`.
std::string argumentCountError(std::string_view name, const std::vector<const Builtin*>& forms,
                               size_t found);

// Functions that change a copy of their text in place: the compiler keeps
// the copy in a variable of its own (UCASE$, LCASE$).
struct InPlaceFunction {
  std::string_view name;
  Opcode op;
};
std::span<const InPlaceFunction> inPlaceFunctions();

// The opcode of a comparison operator ("=", "<>", "<", ">", "<=", ">="), if it is one.
std::optional<Opcode> comparisonOpcode(std::string_view symbol);

}  // namespace qv::basic
