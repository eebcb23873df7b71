/*
 * Scans the opcode table in order; distinct mnemonics make the first match unique.
 */
#include "kernel/core/opcode_info.h"

namespace qv {

std::optional<uint8_t> findMnemonic(std::string_view name) {
  for (const auto& op : kOpcodes)
    if (sameNoCase(op.mnemonic, name)) return op.code;
  return std::nullopt;
}

}  // namespace qv
