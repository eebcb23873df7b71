// The code generator: the byte code as an instruction list (typed opcodes
// with their operands, tools/lib/instructions.h), built as the parser goes,
// with generated labels for jumps, and the program's variable numbers. The
// layout of tools/lib then makes the bytes, places the string pool and
// resolves the labels.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/instructions.h"

namespace qv::basic {

inline constexpr int kProgramVariables = 220;  // 220 to 255 are the kernel's temporaries

using Code = std::vector<Item>;

class CodeGen {
 public:
  // Room for the code of a source of `bytes`, so that the list grows without
  // moving its items.
  void expect(size_t bytes) { items_.reserve(std::min<size_t>(bytes / 4, kMostItems)); }

  // Each takes the opcodes of one operand kind: none, a target, a table of
  // them, a variable.
  void op(Opcode op) {
    assert(takes(op, OperandKind::None));
    items_.push_back(operation(op));
  }
  void jump(Opcode op, std::string label) {
    assert(takes(op, OperandKind::Target));
    items_.push_back(qv::jump(op, std::move(label)));
  }
  void jumpTable(Opcode op, const std::vector<std::string>& labels);
  void withVariable(Opcode op, int number) {
    assert(takes(op, OperandKind::Var));
    items_.push_back(withNumber(op, number));
  }

  void pushInteger(long value);  // -32768..32767 as an integer, else as a real
  void pushReal(double value) { items_.push_back(withReal(Opcode::pushReal, value)); }
  void pushText(std::string_view bytes) { items_.push_back(textPush(bytes)); }
  void pushVariable(int number) { withVariable(Opcode::pushVariable, number); }
  void pushElement(int number) { withVariable(Opcode::pushElement, number); }

  std::string newLabel();  // a fresh label for a jump target
  void label(std::string name) { items_.push_back(labelItem(std::move(name))); }
  void setLine(int line) { items_.push_back(withNumber(Opcode::setLine, line)); }
  void setLocation(int location) { items_.push_back(withNumber(Opcode::setLocation, location)); }

  // Items emitted since `mark` can be taken out and put back elsewhere
  // (argument code that a function emits in another order, or twice).
  size_t mark() const { return items_.size(); }
  Code take(size_t mark);
  void put(const Code& code) { items_.insert(items_.end(), code.begin(), code.end()); }
  void put(Code&& code) {
    items_.insert(items_.end(), std::make_move_iterator(code.begin()),
                  std::make_move_iterator(code.end()));
  }
  void insert(size_t at, const Code& code);
  bool lastIs(Opcode op) const {
    return !items_.empty() && items_.back().kind == ItemKind::Op && items_.back().op == op;
  }
  void replaceLast(Opcode op) {
    assert(takes(op, OperandKind::None));
    items_.back().op = op;
  }
  bool empty() const { return items_.empty(); }

  // Notes for the compiler's own checks, which the layout passes over (see
  // assignment_check.h): an assignment to a variable, a read of it.
  void noteAssigned(int number) { items_.push_back(note(number, kAssignment)); }
  void noteRead(int number, size_t site) {
    items_.push_back(note(number, static_cast<uint32_t>(site)));
  }
  static constexpr uint32_t kAssignment = UINT32_MAX;  // a note's site when it is an assignment
  const Code& items() const { return items_; }

 private:
  static constexpr bool takes(Opcode op, OperandKind kind) {
    return kOpcodes[opcodeByte(op)].operands == kind;
  }
  static Item note(int number, uint32_t site) {
    return Item{.kind = ItemKind::Note, .site = site, .number = number};
  }

  static constexpr size_t kMostItems = 1 << 18;  // more than a 64 KB body's instructions and labels
  Code items_;
  int labels_ = 0;
};

// Variable numbers by name. A scalar and an array of the same name are
// different variables; so are A and A$.
class Variables {
 public:
  // The number of `key`, given one if it has none; nullopt when all 220 are taken.
  std::optional<int> number(const std::string& key);
  bool known(const std::string& key) const { return numbers_.count(key) != 0; }
  int count() const { return next_; }
  const std::map<std::string, int>& all() const { return numbers_; }

 private:
  std::map<std::string, int> numbers_;
  int next_ = 0;
};

}  // namespace qv::basic
