/*
 * Collects the assembler's text in one sequence of lines, where instructions, labels and '@' notes
 * keep their relative order, so that code can be cut out or inserted by position before text()
 * joins it.
 */
#include "compiler/codegen.h"

#include "tools/lib/text_form.h"

namespace qv::basic {

void CodeGen::op(std::string_view mnemonic, std::string_view operand) {
  std::string line(mnemonic);
  line += ' ';
  line += operand;
  lines_.push_back(std::move(line));
}

void CodeGen::pushInteger(long value) {
  if (value >= -32768 && value <= 32767)
    op("push", std::to_string(value));
  else
    pushReal(static_cast<double>(value));
}

void CodeGen::pushReal(double value) {
  op("pushReal", formatReal(value));
}

void CodeGen::pushText(std::string_view bytes) {
  op("push", quoteText(bytes));
}

std::string CodeGen::newLabel() {
  return "_" + std::to_string(++labels_);
}

std::vector<std::string> CodeGen::take(size_t mark) {
  std::vector<std::string> out(std::make_move_iterator(lines_.begin() + static_cast<long>(mark)),
                               std::make_move_iterator(lines_.end()));
  // The lines from `mark` on were moved from and must go; positions past `mark` are no longer
  // valid.
  lines_.resize(mark);
  return out;
}

void CodeGen::put(const std::vector<std::string>& lines) {
  lines_.insert(lines_.end(), lines.begin(), lines.end());
}

// Lines from `at` on shift back, so positions saved beyond it become stale.
void CodeGen::insert(size_t at, const std::vector<std::string>& lines) {
  lines_.insert(lines_.begin() + static_cast<long>(at), lines.begin(), lines.end());
}

std::string CodeGen::text(int commonCount) const {
  std::string out;
  size_t size = 32;
  for (const auto& l : lines_) size += l.size() + 1;
  out.reserve(size);
  if (commonCount > 0) out += ".common " + std::to_string(commonCount) + "\n";
  for (const auto& l : lines_) {
    if (!l.empty() && l[0] == '@') continue;
    out += l;
    out += '\n';
  }
  return out;
}

std::optional<int> Variables::number(const std::string& key) {
  auto it = numbers_.find(key);
  // Looked up before the limit is checked, so known names still resolve when the table is full.
  // The last number given out is 219.
  if (it != numbers_.end()) return it->second;
  if (next_ >= kProgramVariables) return std::nullopt;
  numbers_.emplace(key, next_);
  return next_++;
}

}  // namespace qv::basic
