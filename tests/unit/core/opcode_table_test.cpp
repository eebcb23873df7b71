/*
 * Compares the dispatch tables of both editions for each entry of kOpcodes: marked ones must lead
 * to opNotInSmallEdition, the rest must be identical.
 */
#include <gtest/gtest.h>

#include "kernel/core/dispatch.h"
#include "kernel/core/opcode_info.h"

namespace qv {

TEST(OpcodeTable, SmallEditionDiffersOnlyInMarkedEntries) {
  const auto& full = dispatchTable(Edition::Full);
  const auto& small = dispatchTable(Edition::Small);
  for (const auto& op : kOpcodes) {
    if (op.missingInSmall)
      EXPECT_EQ(small[op.code], &opNotInSmallEdition) << op.mnemonic;
    else
      EXPECT_EQ(small[op.code], full[op.code]) << op.mnemonic;
  }
}

}  // namespace qv
