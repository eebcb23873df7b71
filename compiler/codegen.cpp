// The code generator's instruction list and the program's variable numbers.
#include "compiler/codegen.h"

namespace qv::basic {

// The item holding the label count comes first, then one address item per label in the order
// given.
void CodeGen::jumpTable(Opcode op, const std::vector<std::string>& labels) {
  assert(takes(op, OperandKind::Table));
  items_.push_back(withNumber(op, static_cast<int64_t>(labels.size())));
  for (const std::string& l : labels) items_.push_back(addressItem(l));
}

void CodeGen::pushInteger(long value) {
  // 32767 still fits; the 65535 that INSTR pushes goes out as a real.
  if (value >= -32768 && value <= 32767)
    items_.push_back(integerPush(value));
  else
    pushReal(static_cast<double>(value));
}

std::string CodeGen::newLabel() {
  return "_" + std::to_string(++labels_);
}

// `mark` must not exceed the current size; with nothing emitted since, the result is empty.
Code CodeGen::take(size_t mark) {
  Code out(std::make_move_iterator(items_.begin() + static_cast<long>(mark)),
           std::make_move_iterator(items_.end()));
  items_.resize(mark);
  return out;
}

// Items from `at` on move up, so marks taken beyond it go stale.
void CodeGen::insert(size_t at, const Code& code) {
  items_.insert(items_.begin() + static_cast<long>(at), code.begin(), code.end());
}

std::optional<int> Variables::number(const std::string& key) {
  auto it = numbers_.find(key);
  if (it != numbers_.end()) return it->second;
  // Checked after the lookup, so a known key keeps its number even when 0 to 219 are all taken.
  if (next_ >= kProgramVariables) return std::nullopt;
  numbers_.emplace(key, next_);
  return next_++;
}

}  // namespace qv::basic
