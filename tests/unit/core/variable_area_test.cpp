// The variable table and area byte for byte, arrays and their bounds, stores
// that reuse blocks, and the deletion of variables.
#include <gtest/gtest.h>

#include "tests/unit/core/variables_fixture.h"

namespace qv::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Variables go by number, and index -1 stands for a scalar. With the stress switch off, addresses
// noted before a store can be compared with those after it. expectSound adds a consistency check
// of the whole area, which can catch a lost block even where the values still read right.
class VariableArea : public VariablesTest {};

TEST_F(VariableArea, RecordsAndSlotsLieInTheDataSegmentByteForByte) {
  const uint16_t base = k.vars.areaBase;
  const uint16_t heap = base + kVariableAreaSize / 32;
  EXPECT_EQ(k.vars.heapStart, heap);
  ASSERT_TRUE(storeInteger(k, 3, -1, 0x1234));
  VariableValue v;
  ASSERT_TRUE(readElement(k, 5, 2, v));  // creates and dimensions the array to 10

  // The slot table at 0x0390 has one word per variable, the offset of its record. The scalar's
  // record takes 6 bytes, so the array created after it starts at base + 6.
  EXPECT_EQ(wordAt(0x0390 + 2 * 3), base);
  EXPECT_EQ(wordAt(0x0390 + 2 * 5), base + 6);
  // A scalar record is the flags, the length as a word, the address as a word with the low byte
  // first, and a zero byte.
  EXPECT_EQ(bytesAt(base, 6), (Bytes{0x02, 2, 0, uint8_t(heap), uint8_t(heap >> 8), 0}));
  EXPECT_EQ(bytesAt(heap, 2), (Bytes{0x34, 0x12}));
  // An array header is the flags, the upper bound as a word and a zero byte. These 4 bytes put
  // element 0 at base + 6 + 4 = base + 10.
  EXPECT_EQ(bytesAt(base + 6, 4), (Bytes{0x81, 10, 0, 0}));
  // Bound 10 means eleven elements of 5 bytes, 55 in all. An empty element points at the start of
  // the heap, where the integer of variable 3 also lies; only its length of 0 says that it owns
  // nothing there.
  for (int i = 0; i <= 10; ++i)
    EXPECT_EQ(bytesAt(base + 10 + 5 * i, 5), (Bytes{0x11, 0, 0, uint8_t(heap), uint8_t(heap >> 8)}))
        << "element " << i;
  EXPECT_EQ(k.vars.recordsEnd, base + 10 + 55);
  EXPECT_EQ(k.vars.heapEnd, heap + 2);

  // Deleting the scalar moves the array down and its slot with it.
  deleteVariable(k, 3);
  EXPECT_EQ(wordAt(0x0390 + 2 * 3), 0);
  EXPECT_EQ(wordAt(0x0390 + 2 * 5), base);
  EXPECT_EQ(bytesAt(base, 4), (Bytes{0x81, 10, 0, 0}));
  // The integer's two bytes become a free block; the records move at once.
  EXPECT_EQ(k.vars.freeCount, 1);
  expectSound();

  wipeVariables(k);
  EXPECT_EQ(wordAt(0x0390 + 2 * 5), 0);
  EXPECT_EQ(k.vars.recordsEnd, base);
  EXPECT_EQ(k.vars.heapEnd, heap);
}

TEST_F(VariableArea, NewScalarsHoldTheEmptyValue) {
  VariableValue v;
  ASSERT_TRUE(readVariable(k, 7, v));
  EXPECT_EQ(v.flags, 0x11);
  EXPECT_EQ(v.length, 0);
  EXPECT_EQ(v.address, k.vars.heapStart);
  EXPECT_TRUE(v.isString());
}

TEST_F(VariableArea, ElementBoundsAfterAutomaticAndExplicitDimensioning) {
  struct Case {
    int dim;  // -1: never dimensioned
    int16_t index;
    uint16_t error;
  };
  const Case cases[] = {
      {-1, 10, 0},
      {-1, 11, err::kSubscriptOutOfRange},
      {-1, -1, err::kSubscriptOutOfRange},
      {3, 3, 0},
      {3, 4, err::kSubscriptOutOfRange},
      {0, 0, 0},
      {0, 1, err::kSubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    // Array 9 must lose its record between cases, or the bound of one case would decide the next.
    wipeVariables(k);
    k.errorCode = 0;
    if (c.dim >= 0) {
      ASSERT_TRUE(dimensionArray(k, 9, static_cast<uint16_t>(c.dim)));
    }
    VariableValue v;
    const bool ok = readElement(k, 9, c.index, v);
    EXPECT_EQ(ok, c.error == 0) << "DIM " << c.dim << " index " << c.index;
    EXPECT_EQ(k.errorCode, c.error) << "DIM " << c.dim << " index " << c.index;
  }
}

TEST_F(VariableArea, DimensionLimits) {
  // Bound 13107 means 13108 elements of 5 bytes, 65540 in all, too many for a 16-bit size. Bound
  // 13106 gives 65535, which just fits.
  EXPECT_FALSE(dimensionArray(k, 1, 13107));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  EXPECT_FALSE(k.vars.compacted);  // refused by the size test, before any move
  k.errorCode = 0;
  EXPECT_FALSE(dimensionArray(k, 1, 13106));  // passes the size test, then no room
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  EXPECT_TRUE(k.vars.compacted);
  k.errorCode = 0;
  ASSERT_TRUE(dimensionArray(k, 1, 6000));  // 30005 bytes: the heap moves up for them
  put(1, 6000, "last");
  EXPECT_EQ(textOf(1, 6000), "last");
  expectSound();
}

TEST_F(VariableArea, RedimensioningEmptiesTheArrayAndMovesItsHeaderToTheEnd) {
  ASSERT_TRUE(dimensionArray(k, 4, 2));
  put(4, 1, "keep?");
  ASSERT_TRUE(storeInteger(k, 8, -1, 5));  // a record after the array
  ASSERT_TRUE(dimensionArray(k, 4, 5));
  // The old array took 4 + 3 * 5 = 19 bytes in front of the integer's record. Its removal brings
  // that record down to the base, and the new array follows 6 bytes later.
  EXPECT_EQ(slotOf(k, 8), k.vars.areaBase);
  EXPECT_EQ(slotOf(k, 4), k.vars.areaBase + 6);
  EXPECT_EQ(textOf(4, 1), "");
  EXPECT_EQ(textOf(4, 5), "");
  EXPECT_EQ(integerOf(8), 5);
  EXPECT_EQ(k.vars.freeCount, 1);  // the old text went to the free list
  expectSound();
}

TEST_F(VariableArea, NumbersReuseABlockOfTheirSize) {
  put(2, -1, "ab");
  // "ab" fills 2 bytes, just what an integer needs, so the store can overwrite the block where it
  // lies and the heap end stays put.
  const uint16_t address = value(2).address;
  const uint16_t end = k.vars.heapEnd;
  ASSERT_TRUE(storeInteger(k, 2, -1, -7));
  EXPECT_EQ(value(2).address, address);
  EXPECT_EQ(integerOf(2), -7);
  for (int16_t i = 0; i < 100; ++i) ASSERT_TRUE(storeInteger(k, 2, -1, i));
  EXPECT_EQ(k.vars.heapEnd, end);
  EXPECT_EQ(k.vars.freeCount, 0);

  ASSERT_TRUE(storeReal(k, 3, 4, 1.5));
  const uint16_t realAddress = value(3, 4).address;
  // The first value is already a real, so each of these stores finds an 8-byte block.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(storeReal(k, 3, 4, i / 3.0));
  EXPECT_EQ(value(3, 4).address, realAddress);
  EXPECT_DOUBLE_EQ(realOf(3, 4), 99 / 3.0);
  expectSound();
}

TEST_F(VariableArea, AStoreKeepsTheArrayFlagsAndSetsTheValueBits) {
  put(6, 3, "xyz");
  ASSERT_TRUE(storeReal(k, 6, 3, 2.0));
  // Only the element's own flags change from string to real. The header at the array's slot still
  // reads 0x81.
  EXPECT_EQ(value(6, 3).flags, vflag::kReal);
  EXPECT_EQ(value(6, 3).length, 8);
  EXPECT_EQ(mem.read8(k.dataSegment, slotOf(k, 6)), 0x81);
}

TEST_F(VariableArea, ANumberUsedBothWaysIsRefused) {
  put(1, -1, "scalar");
  VariableValue v;
  EXPECT_FALSE(readElement(k, 1, 0, v));
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
  k.errorCode = 0;
  // This read creates number 2 as an array, so the scalar read after it must fail, the reverse of
  // the case above.
  ASSERT_TRUE(readElement(k, 2, 0, v));
  EXPECT_FALSE(readVariable(k, 2, v));
  EXPECT_EQ(k.errorCode, err::kInternalMemoryCorrupt);
}

TEST_F(VariableArea, AFailedStoreKeepsTheOldValueAndLeaksNothing) {
  put(1, -1, "old");
  // 40000 bytes cannot be had, and the old text must survive, so it may not be released before the
  // new block is certain.
  EXPECT_FALSE(storeText(k, 1, -1, std::string(40000, 'x')));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  EXPECT_EQ(textOf(1), "old");
  k.errorCode = 0;
  // storeValue takes over the block it is given, even when it fails: index 20 is above the
  // automatic bound of 10, and the caller has no further duty to free it.
  uint16_t block = 0;
  ASSERT_TRUE(allocateData(k, 4, block));
  EXPECT_FALSE(storeValue(k, 2, 20, block, 4, vflag::kString));  // auto-dimensioned to 10
  EXPECT_EQ(k.errorCode, err::kSubscriptOutOfRange);
  expectSound();  // the block was released, not lost
}

TEST_F(VariableArea, DeletingAnArrayReleasesItsElementsAndShiftsLaterRecords) {
  put(1, -1, "one");
  put(2, 0, "zero");
  put(2, 7, "seven");
  put(3, -1, "three");
  deleteVariable(k, 2);
  EXPECT_EQ(slotOf(k, 2), 0);
  // Array 2 filled 4 + 11 * 5 = 59 bytes between the two scalars. Without it the record of
  // variable 3 directly follows the 6 bytes of variable 1.
  EXPECT_EQ(slotOf(k, 3), k.vars.areaBase + 6);
  EXPECT_EQ(k.vars.recordsEnd, k.vars.areaBase + 12);
  EXPECT_EQ(textOf(1), "one");
  EXPECT_EQ(textOf(3), "three");
  expectSound();
}

TEST_F(VariableArea, ClearKeepsBoundsAndRunMakesArraysUndimensioned) {
  ASSERT_TRUE(dimensionArray(k, 5, 3));
  put(5, 3, "x");
  put(6, -1, "y");
  ASSERT_TRUE(storeInteger(k, 7, -1, 1));
  clearVariables(k, true);
  EXPECT_EQ(textOf(5, 3), "");
  EXPECT_EQ(textOf(6), "");
  EXPECT_EQ(textOf(7), "");  // length 0 reads as the empty string
  EXPECT_EQ(k.vars.heapEnd, k.vars.heapStart);
  VariableValue v;
  EXPECT_FALSE(readElement(k, 5, 4, v));  // still dimensioned to 3
  EXPECT_EQ(k.errorCode, err::kSubscriptOutOfRange);
  k.errorCode = 0;
  expectSound();

  clearVariables(k, false);
  // Without the keep flag the bound is forgotten as well, so index 10, refused a moment ago, is
  // valid on the next use.
  EXPECT_EQ(mem.read8(k.dataSegment, slotOf(k, 5)) & vflag::kUndimensioned, vflag::kUndimensioned);
  EXPECT_TRUE(readElement(k, 5, 10, v));  // dimensioned anew to 10
  EXPECT_FALSE(readElement(k, 5, 11, v));
  k.errorCode = 0;
  expectSound();
}

TEST_F(VariableArea, EraseReleasesTheElementsAndUndimensions) {
  ASSERT_TRUE(dimensionArray(k, 5, 20));
  put(5, 20, "gone");
  ASSERT_TRUE(eraseArray(k, 5));
  // Only the 4-byte header remains; the 21 elements of 5 bytes are gone.
  EXPECT_EQ(k.vars.recordsEnd, k.vars.areaBase + 4);
  EXPECT_TRUE(eraseArray(k, 5));   // undimensioned: nothing
  EXPECT_TRUE(eraseArray(k, 60));  // no record: nothing
  EXPECT_EQ(slotOf(k, 60), 0);
  // This read dimensions the array again, to 10, and finds nothing of the old text.
  EXPECT_EQ(textOf(5, 10), "");
  expectSound();
}

TEST_F(VariableArea, TemporariesAreTakenLowestFirstAndFreedTogether) {
  uint8_t t = 0;
  for (int n = kFirstTemporary; n < kVariableCount; ++n) {
    ASSERT_TRUE(allocateTemporary(k, t));
    EXPECT_EQ(t, n);
    put(t, -1, "t");
  }
  EXPECT_TRUE(k.interp.temporariesInUse);
  EXPECT_FALSE(allocateTemporary(k, t));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  k.errorCode = 0;
  // Deleting one temporary in the middle makes its number the lowest one available, so the next
  // request must return 230.
  deleteVariable(k, 230);
  ASSERT_TRUE(allocateTemporary(k, t));
  EXPECT_EQ(t, 230);
  freeTemporaries(k);
  EXPECT_FALSE(k.interp.temporariesInUse);
  for (int n = kFirstTemporary; n < kVariableCount; ++n) EXPECT_EQ(slotOf(k, uint8_t(n)), 0);
  EXPECT_EQ(k.vars.recordsEnd, k.vars.areaBase);
  expectSound();
}

TEST_F(VariableArea, AdoptingATemporaryTakesItsDataWithoutCopying) {
  put(1, -1, "old");
  uint8_t t = 0;
  ASSERT_TRUE(allocateTemporary(k, t));
  put(t, -1, "moved");
  const uint16_t address = value(t).address;
  const uint16_t end = k.vars.heapEnd;
  ASSERT_TRUE(adoptTemporary(k, 1, -1, t));
  EXPECT_EQ(slotOf(k, t), 0);
  // The variable now points at the block the temporary had. An unchanged address and heap end show
  // that no second block was made.
  EXPECT_EQ(value(1).address, address);
  EXPECT_EQ(textOf(1), "moved");
  EXPECT_EQ(k.vars.heapEnd, end);
  expectSound();

  // The temporary lost its record in the first adoption, so there is nothing left to take over.
  EXPECT_FALSE(adoptTemporary(k, 1, -1, t));
  EXPECT_EQ(k.errorCode, err::kVariableTableCorrupt);
}

}  // namespace
}  // namespace qv::test
