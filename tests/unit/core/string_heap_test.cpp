// The string heap: best fit, merging, compaction with the tracked address,
// growth of the record zone, taking bytes from the gap, and strings resized in place.
#include <gtest/gtest.h>

#include "tests/unit/core/variables_fixture.h"

namespace qv::test {
namespace {

class StringHeap : public VariablesTest {
 protected:
  uint16_t allocate(uint16_t n) {
    uint16_t address = 0;
    EXPECT_TRUE(allocateData(k, n, address));
    return address;
  }
};

TEST_F(StringHeap, BestFitTakesTheSmallestBlockThatFitsAndTheFrontOneOfEqualSizes) {
  const uint16_t a = allocate(10), b = allocate(5);
  allocate(1);
  const uint16_t c = allocate(6), d = allocate(6);
  allocate(1);
  const uint16_t e = allocate(20);
  allocate(1);
  releaseData(k, a, 10);
  releaseData(k, b, 5);  // merges into a's block: ends where b begins
  ASSERT_EQ(k.vars.freeCount, 1);
  EXPECT_EQ(k.vars.freeList[0].size, 15);
  releaseData(k, e, 20);
  releaseData(k, c, 6);
  releaseData(k, d, 6);  // c's block now 12: the list is {a 15, e 20, c 12}
  ASSERT_EQ(k.vars.freeCount, 3);

  EXPECT_EQ(allocate(12), c);  // exact fit: the entry goes, the last one takes its place
  ASSERT_EQ(k.vars.freeCount, 2);
  EXPECT_EQ(allocate(4), a);  // 15 beats 20; the block shrinks from its front
  EXPECT_EQ(k.vars.freeList[0].address, a + 4);
  EXPECT_EQ(k.vars.freeList[0].size, 11);
  const uint16_t top = k.vars.heapEnd;
  EXPECT_EQ(allocate(21), top);   // nothing fits: the heap end
  EXPECT_EQ(allocate(0), a + 4);  // even zero bytes come from the smallest block
}

TEST_F(StringHeap, ABlockMergesOnlyWithTheFreeBlockJustBelowIt) {
  const uint16_t a = allocate(4), b = allocate(4);
  allocate(4);
  releaseData(k, b, 4);
  releaseData(k, a, 4);  // below b's block, not merged with it
  EXPECT_EQ(k.vars.freeCount, 2);
  releaseData(k, a, 0);  // nothing
  EXPECT_EQ(k.vars.freeCount, 2);
}

TEST_F(StringHeap, TheFortyFifthFreeBlockCompactsAndEveryValueReadsTheSame) {
  for (int n = 0; n < 90; ++n) put(uint8_t(n), -1, std::string(1 + n % 7, char('A' + n % 26)));
  for (int n = 0; n < 88; n += 2) deleteVariable(k, uint8_t(n));
  EXPECT_EQ(k.vars.freeCount, 44);
  const uint16_t end = k.vars.heapEnd;
  deleteVariable(k, 88);
  EXPECT_EQ(k.vars.freeCount, 0);
  EXPECT_TRUE(k.vars.compacted);
  EXPECT_LT(k.vars.heapEnd, end);
  for (int n = 1; n < 90; n += 2)
    EXPECT_EQ(textOf(uint8_t(n)), std::string(1 + n % 7, char('A' + n % 26)));
  expectSound();
}

TEST_F(StringHeap, CompactionAdjustsTheTrackedAddress) {
  put(1, -1, "first");
  put(2, -1, "second");
  k.vars.trackedAddress = value(2).address;
  deleteVariable(k, 1);
  compactHeap(k);
  EXPECT_EQ(k.vars.trackedAddress, value(2).address);
  EXPECT_EQ(k.vars.trackedAddress, k.vars.heapStart);
  EXPECT_EQ(textAt(k, k.vars.trackedAddress, 6), "second");
}

TEST_F(StringHeap, TheRecordZoneGrowsByMovingTheHeapUp) {
  put(200, -1, "payload");
  k.vars.trackedAddress = value(200).address;
  const uint16_t start = k.vars.heapStart;
  ASSERT_TRUE(dimensionArray(k, 1, 400));  // 2005 bytes of elements: more than the gap
  EXPECT_EQ(k.vars.gap(), 0);
  EXPECT_EQ(k.vars.heapStart, start + (6 + 4 + 2005) - 1024);  // scalar, header, elements
  EXPECT_EQ(textOf(200), "payload");
  EXPECT_EQ(k.vars.trackedAddress, value(200).address);
  EXPECT_EQ(value(1, 400).address, k.vars.heapStart);  // empty values moved along
  expectSound();

  wipeVariables(k);
  EXPECT_FALSE(dimensionArray(k, 1, 6600));  // 33005 bytes do not fit
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
}

TEST_F(StringHeap, AllocationTakesTheGapWhenTheFreeSpaceRunsOut) {
  const uint16_t room = freeBytes(k);
  put(1, -1, "abc");
  const std::string big(k.vars.freeSpace() + 100, 'z');
  put(2, -1, big);
  EXPECT_EQ(k.vars.heapStart, k.vars.areaBase + 1024 - 100);
  EXPECT_EQ(textOf(1), "abc");
  EXPECT_EQ(textOf(2), big);
  EXPECT_EQ(freeBytes(k), room - 3 - big.size() - 2 * 6);
  EXPECT_FALSE(storeText(k, 3, -1, std::string(freeBytes(k), 'q')));  // its record needs 6
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  expectSound();
}

TEST_F(StringHeap, ShrinkingTheGapNeedsThatManyBytes) {
  EXPECT_FALSE(shrinkGap(k, 1025));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  k.errorCode = 0;
  put(1, -1, "x");
  ASSERT_TRUE(shrinkGap(k, k.vars.gap()));
  EXPECT_EQ(k.vars.heapStart, k.vars.recordsEnd);
  EXPECT_EQ(textOf(1), "x");
  expectSound();
}

TEST_F(StringHeap, EnsureFreeCompactsOnlyWhenTheFreeSpaceIsShort) {
  put(1, -1, "a");
  deleteVariable(k, 1);
  EXPECT_FALSE(ensureFree(k, 100));
  EXPECT_EQ(k.vars.freeCount, 1);
  EXPECT_TRUE(ensureFree(k, k.vars.freeSpace() + 1));
  EXPECT_EQ(k.vars.freeCount, 0);
}

TEST_F(StringHeap, StringsGrowAndShrinkInPlace) {
  put(1, -1, "hello");
  put(2, -1, "after");
  put(3, -1, "");
  const uint16_t address = value(1).address;
  ASSERT_TRUE(resizeString(k, 1, -1, 8));
  EXPECT_EQ(k.vars.trackedAddress, address);
  std::memcpy(dataAt(k, address + 5), "!!!", 3);
  EXPECT_EQ(textOf(1), "hello!!!");
  EXPECT_EQ(textOf(2), "after");  // shifted up by 3

  ASSERT_TRUE(resizeString(k, 2, -1, 2));
  EXPECT_EQ(textOf(2), "af");
  EXPECT_EQ(k.vars.freeCount, 1);  // the tail

  ASSERT_TRUE(resizeString(k, 3, -1, 4));  // from empty: a new block
  EXPECT_EQ(value(3).length, 4);
  EXPECT_EQ(k.vars.trackedAddress, value(3).address);
  EXPECT_EQ(value(3).flags, vflag::kString);
  std::memcpy(dataAt(k, k.vars.trackedAddress), "wxyz", 4);
  EXPECT_EQ(textOf(3), "wxyz");
  expectSound();
}

TEST_F(StringHeap, AStringGrowsIntoTheGapWhenTheFreeSpaceIsShort) {
  put(1, -1, "x");
  put(2, -1, std::string(k.vars.freeSpace() - 10, 'y'));
  ASSERT_TRUE(resizeString(k, 1, -1, 51));
  EXPECT_EQ(k.vars.freeSpace(), 0);
  EXPECT_EQ(textOf(1).substr(0, 1), "x");
  EXPECT_EQ(textOf(2), std::string(value(2).length, 'y'));
  EXPECT_FALSE(resizeString(k, 1, -1, 51 + k.vars.gap() + 1));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  expectSound();
}

}  // namespace
}  // namespace qv::test
