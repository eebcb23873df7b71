// The core fixture plus raw views of the data segment and the heap check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "kernel/core/variables.h"
#include "tests/unit/core/core_fixture.h"

namespace qv::test {

class VariablesTest : public CoreTest {
 protected:
  // These tests check exact places in the heap, so they run without the stress
  // switch unless they turn it on themselves.
  explicit VariablesTest(Edition edition = Edition::Full) : CoreTest(edition) {
    k.vars.stressCompaction = false;
  }

  uint16_t wordAt(uint16_t offset) { return mem.read16(k.dataSegment, offset); }
  std::vector<uint8_t> bytesAt(uint16_t offset, uint16_t n) {
    std::vector<uint8_t> out(n);
    for (uint16_t i = 0; i < n; ++i) out[i] = mem.read8(k.dataSegment, offset + i);
    return out;
  }
  void put(uint8_t number, int16_t index, std::string_view text) {
    ASSERT_TRUE(storeText(k, number, index, text)) << "error " << k.errorCode;
  }
  void expectSound() { EXPECT_EQ(checkVariableArea(k), ""); }
};

}  // namespace qv::test
