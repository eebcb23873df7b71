// Arrays of one or more dimensions with lower bounds: DIM, OPTION BASE and
// the index of an element. The kernel's arrays have one dimension from 0, so
// an array's shape (each dimension's bounds, constants or variables of the
// compiler's own) is the compiler's: an element's place is its indexes made
// one, each checked against its bounds, and an index out of them gives the
// kernel an index it refuses, so that the run stops with "Subscript out of
// range" at the element's line.
#include <string>
#include <vector>

#include "compiler/parser.h"
#include "compiler/strings.h"

namespace qv::basic {

namespace {

// An index the kernel refuses for every array (it reads it as 65534).
constexpr long kRefusedIndex = -2;
constexpr long kAutoUpperBound = 10;  // each dimension of an array used without DIM

}  // namespace

void Parser::pushBound(const ArrayBound& b) {
  if (b.variable >= 0)
    code_.pushVariable(b.variable);
  else
    code_.pushInteger(b.value);
}

// The number of elements along one dimension.
void Parser::pushExtent(const ArrayDimension& d) {
  if (d.low.variable < 0 && d.high.variable < 0) {
    code_.pushInteger(d.high.value - d.low.value + 1);
    return;
  }
  pushBound(d.high);
  pushBound(d.low);
  code_.op(Opcode::subtract);
  code_.pushInteger(1);
  code_.op(Opcode::add);
}

// The kernel's upper bound for the whole array: its elements, less one.
void Parser::pushLastPlace(const ArrayShape& shape) {
  bool constant = true;
  long places = 1;
  for (const ArrayDimension& d : shape.dimensions) {
    constant = constant && d.low.variable < 0 && d.high.variable < 0;
    places *= d.high.value - d.low.value + 1;
  }
  if (constant) {
    code_.pushInteger(places - 1);
    return;
  }
  if (shape.dimensions.size() == 1) {
    const ArrayDimension& d = shape.dimensions[0];
    pushBound(d.high);
    if (d.low.variable >= 0 || d.low.value != 0) {
      pushBound(d.low);
      code_.op(Opcode::subtract);
    }
    return;
  }
  for (size_t i = 0; i < shape.dimensions.size(); ++i) {
    pushExtent(shape.dimensions[i]);
    if (i > 0) code_.op(Opcode::multiply);
  }
  code_.pushInteger(1);
  code_.op(Opcode::subtract);
}

bool Parser::ArrayShape::plain() const {
  return dimensions.size() == 1 && dimensions[0].low.variable < 0 && dimensions[0].low.value == 0;
}

// One bound of DIM: a constant stays in the shape, any other value is kept in
// a variable of the compiler's own named after the array.
Parser::ArrayBound Parser::dimBound(const Token& name, const std::string& which) {
  bool negative = isSymbol("-") && peek(1).kind == TokenKind::Number;
  const Token& v = peek(negative ? 1 : 0);
  const Token& after = peek(negative ? 2 : 1);
  bool ends = (after.kind == TokenKind::Symbol && (after.key == "," || after.key == ")")) ||
              (after.kind == TokenKind::Name && after.key == "to");
  if (v.kind == TokenKind::Number && v.isInteger && ends) {
    if (negative) advance();
    advance();
    long value = static_cast<long>(negative ? -v.number : v.number);
    if (value < -32768 || value > 32767) fail(v, "an array's bound is -32768 to 32767");
    return {value, -1};
  }
  int n = variable("%" + name.key + "()" + which, name);
  code_.pushVariable(n);
  expression();
  code_.op(Opcode::assign);
  return {0, n};
}

void Parser::dimStatement() {
  do {
    const Token& name = nameToken("an array name");
    if (!isSymbol("(")) fail(name, "DIM needs an upper bound: DIM " + name.text + "(N)");
    advance();
    std::string key = typedKey(name.key) + "()";
    int array = variable(key, name);
    dimmed_.insert(name.key);
    ArrayShape shape;
    int bounds = 0;
    do {
      ArrayDimension d{{optionBase_, -1}, dimBound(name, std::to_string(bounds++))};
      if (acceptWord("to")) {
        d.low = d.high;
        d.high = dimBound(name, std::to_string(bounds++));
      }
      if (d.low.variable < 0 && d.high.variable < 0 && d.high.value < d.low.value)
        fail(name, "an array's upper bound " + std::to_string(d.high.value) +
                       " is below its lower bound " + std::to_string(d.low.value));
      shape.dimensions.push_back(d);
    } while (acceptSymbol(","));
    expectSymbol(")");
    code_.pushVariable(array);
    pushLastPlace(shape);
    code_.op(Opcode::DIM);
    shapes_[key] = shape;
  } while (acceptSymbol(","));
}

void Parser::optionStatement() {
  expectWord("base");
  const Token& v = peek();
  if (v.kind != TokenKind::Number || !v.isInteger || v.number > 1)
    fail(v, "OPTION BASE is 0 or 1, not " + describe(v));
  advance();
  optionBase_ = static_cast<long>(v.number);
}

// After an element's '(': its indexes and ')', leaving its place in the
// kernel's array on the stack.
void Parser::elementIndex(const Token& name) {
  std::vector<Code> indexes;
  do {
    size_t m = code_.mark();
    expression();
    indexes.push_back(code_.take(m));
  } while (acceptSymbol(","));
  expectSymbol(")");
  std::string key = typedKey(name.key) + "()";
  auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    ArrayShape shape;
    for (size_t i = 0; i < indexes.size(); ++i)
      shape.dimensions.push_back({{optionBase_, -1}, {kAutoUpperBound, -1}});
    shape.automatic = true;
    found = shapes_.emplace(key, shape).first;
  }
  const ArrayShape& shape = found->second;
  if (shape.dimensions.size() != indexes.size()) {
    size_t n = shape.dimensions.size();
    fail(name, "wrong number of subscripts: " + name.text + " has " + std::to_string(n) +
                   (n == 1 ? " dimension" : " dimensions"));
  }
  if (shape.plain()) {
    code_.put(std::move(indexes[0]));
    return;
  }
  // Each index is read once, kept where it is more than a plain push.
  std::vector<int> kept(indexes.size(), -1);
  for (size_t i = 0; i < indexes.size(); ++i)
    if (!isPlainPush(indexes[i])) kept[i] = keepValue(indexes[i], name);
  auto pushIndex = [&](size_t i) {
    if (kept[i] >= 0)
      code_.pushVariable(kept[i]);
    else
      code_.put(indexes[i]);
  };
  // Whether every index is within its bounds...
  for (size_t i = 0; i < indexes.size(); ++i) {
    const ArrayDimension& d = shape.dimensions[i];
    pushIndex(i);
    pushBound(d.low);
    code_.op(Opcode::isGreaterOrEqual);
    pushIndex(i);
    pushBound(d.high);
    code_.op(Opcode::isLessOrEqual);
    code_.op(Opcode::logicalAnd);
    if (i > 0) code_.op(Opcode::logicalAnd);
  }
  // ... the place, row by row ...
  for (size_t i = 0; i < indexes.size(); ++i) {
    const ArrayDimension& d = shape.dimensions[i];
    if (i > 0) {
      pushExtent(d);
      code_.op(Opcode::multiply);
    }
    pushIndex(i);
    if (d.low.variable >= 0 || d.low.value != 0) {
      pushBound(d.low);
      code_.op(Opcode::subtract);
    }
    if (i > 0) code_.op(Opcode::add);
  }
  // ... or an index the kernel refuses.
  code_.pushInteger(kRefusedIndex);
  code_.op(Opcode::choose);
}

// The arrays used without DIM whose shape the kernel's own (0 to 10 in one
// dimension) is not are dimensioned as the program starts.
void Parser::dimensionAutomaticArrays(Code& start) {
  CodeGen saved;
  std::swap(saved, code_);
  for (const auto& [key, shape] : shapes_) {
    if (!shape.automatic || shape.plain()) continue;
    auto n = variables_.number(key);
    if (!n) continue;
    code_.pushVariable(*n);
    pushLastPlace(shape);
    code_.op(Opcode::DIM);
  }
  std::swap(saved, code_);
  start.insert(start.end(), saved.items().begin(), saved.items().end());
}

}  // namespace qv::basic
