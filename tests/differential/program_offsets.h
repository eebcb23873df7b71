// Program bytes named by their labels, for programs that PEEK or POKE their
// own code: in the assembler's text form, "{name}" or "{name+n}" stands for
// the body offset of label `name` (plus n). Write it as the operand of
// pushInteger, whose length does not depend on the number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/assembler.h"

namespace qv::test {

// The source with every "{name+n}" replaced by its number. The offsets come
// from a first assembly with a table of the labels at the end of the body
// (the table stays: it lies past everything the program runs).
inline std::string withProgramOffsets(const std::string& source) {
  struct Use {
    size_t at, length;
    std::string label;
    int plus;
  };
  std::vector<Use> uses;
  std::map<std::string, int> labels;  // label -> index in the table
  for (size_t open = source.find('{'); open != std::string::npos;
       open = source.find('{', open + 1)) {
    const size_t close = source.find('}', open);
    if (close == std::string::npos) break;
    const std::string inside = source.substr(open + 1, close - open - 1);
    const size_t plus = inside.find('+');
    const std::string label = inside.substr(0, plus);
    uses.push_back({open, close + 1 - open, label,
                    plus == std::string::npos ? 0 : std::stoi(inside.substr(plus + 1))});
    labels.emplace(label, static_cast<int>(labels.size()));
  }
  if (uses.empty()) return source;
  std::vector<std::string> order(labels.size());
  for (const auto& [label, index] : labels) order[index] = label;
  std::string table = "\n.pool\n";
  for (const std::string& label : order) table += ".word " + label + "\n";

  auto substituted = [&](const std::vector<int>& offsets) {
    std::string out;
    size_t from = 0;
    for (const Use& u : uses) {
      out += source.substr(from, u.at - from);
      out += std::to_string(offsets.empty() ? 0 : offsets[labels.at(u.label)] + u.plus);
      from = u.at + u.length;
    }
    return out + source.substr(from) + table;
  };
  const AsmOutput first = assemble(substituted({}), "offsets");
  if (!first.errors.empty()) return substituted({});  // the caller's assembly reports it
  std::vector<int> offsets(order.size());
  const size_t tableAt = first.program.size() - 2 * order.size();
  for (size_t i = 0; i < order.size(); ++i)
    offsets[i] = first.program[tableAt + 2 * i] | (first.program[tableAt + 2 * i + 1] << 8);
  return substituted(offsets);
}

}  // namespace qv::test
