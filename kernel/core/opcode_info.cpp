#include "kernel/core/opcode_info.h"

#include <cctype>

namespace qv {

std::optional<uint8_t> findMnemonic(std::string_view name) {
  for (const auto& op : kOpcodes) {
    if (op.mnemonic.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(op.mnemonic[i]));
    if (same) return op.code;
  }
  return std::nullopt;
}

}  // namespace qv
