// The state of the variable table and the variable area.
//
// Layout in the kernel's data segment (all addresses are 16-bit offsets in it):
//
//   0x0390          slot table: 256 words, the record address of each variable or 0
//   areaBase        record zone: scalar and array records back to back, in order
//                   of creation, up to recordsEnd
//   recordsEnd      gap: free bytes either side can take, up to heapStart
//   heapStart       string heap: the value data of all variables, up to heapEnd
//   heapEnd         free space, up to areaBase + areaSize
//
// Records (all words little-endian):
//   scalar   6 bytes  flags, length, data address, 0
//   array    4 bytes  flags, upper bound, 0; then, once dimensioned, upper bound + 1
//                     element entries of 5 bytes: flags, length, data address
// A scalar record begins with the same five bytes as an element entry.
//
// Heap invariants (checkVariableArea verifies them):
//   - areaBase <= recordsEnd <= heapStart <= heapEnd <= area end;
//   - the records fill the record zone exactly; every slot points at a record start;
//   - a value of length 0 owns nothing, whatever its address; every other value owns
//     [address, address + length) inside the heap, exclusively;
//   - the free list holds fewer than 45 blocks inside the heap, disjoint from owned data;
//   - every heap byte is either owned by exactly one value or in one free block
//     (except while clearVariables runs, which drops the whole heap at its end);
//   - an integer has length 2, a real length 8.
#pragma once

#include <array>
#include <cstdint>

#ifndef QV_HEAP_STRESS
#define QV_HEAP_STRESS 0
#endif

namespace qv {

inline constexpr uint16_t kSlotTableOffset = 0x0390;  // fixed: variableAddress reports slots here
inline constexpr int kVariableCount = 256;
inline constexpr uint8_t kFirstTemporary = 220;       // 220 to 255 are the kernel's temporaries
inline constexpr uint16_t kVariableAreaSize = 32768;  // built-in size of the variable area
// Where a kernel over a plain Memory puts its variable area; start-up assigns the
// offset the data segment heap gives it.
inline constexpr uint16_t kDefaultAreaBase = 0x4000;
inline constexpr int kFreeListSize = 45;  // a release that fills the list compacts the heap

inline constexpr uint16_t kScalarRecordSize = 6;
inline constexpr uint16_t kArrayHeaderSize = 4;
inline constexpr uint16_t kElementSize = 5;
inline constexpr uint16_t kMaxUpperBound = 13106;  // 5 * (n + 1) must fit in 16 bits
inline constexpr uint16_t kAutoUpperBound = 10;    // first use of an undimensioned array

// Flags of records and element entries.
namespace vflag {
inline constexpr uint8_t kNoData = 0x01;  // empty value: owns no data, never released
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kReal = 0x08;
inline constexpr uint8_t kString = 0x10;
inline constexpr uint8_t kUndimensioned = 0x20;  // array header without element entries
inline constexpr uint8_t kArray = 0x80;
inline constexpr uint8_t kValueBits = kNoData | kInteger | kReal | kString;
inline constexpr uint8_t kEmpty = kNoData | kString;  // the empty value as created
inline constexpr uint8_t kNewArray = kArray | kUndimensioned | kNoData;
}  // namespace vflag

struct FreeBlock {
  uint16_t address;
  uint16_t size;
};

struct VariableState {
  uint16_t areaBase = kDefaultAreaBase;
  uint16_t areaSize = kVariableAreaSize;
  uint16_t recordsEnd = kDefaultAreaBase;
  uint16_t heapStart = kDefaultAreaBase + kVariableAreaSize / 32;
  uint16_t heapEnd = kDefaultAreaBase + kVariableAreaSize / 32;

  std::array<FreeBlock, kFreeListSize> freeList{};
  uint8_t freeCount = 0;

  // The one data address that survives every move of heap data: an operation that
  // must keep an address across a call that may move data parks it here.
  uint16_t trackedAddress = 0;
  // Set by every compaction; allocation, ensureFree, resizeString and popString
  // clear it first, so a caller that finds it set re-reads the addresses it holds.
  bool compacted = false;
  uint32_t compactions = 0;  // heap compactions that closed free blocks, for tests

  bool keepDimensions = false;  // set only while CLEAR runs: erasing keeps the elements
  bool clearing = false;        // clearVariables runs: compaction only drops the free list

  // Test switch: every allocation and every growth of the record zone first
  // compacts and shifts the whole heap, so a stale data address reads wrong bytes.
  // A build with -DQV_HEAP_STRESS=1 turns it on in every kernel, to run the
  // whole test suite that way (tests of exact heap layouts switch it off).
  bool stressCompaction = QV_HEAP_STRESS != 0;
  bool stressShiftDown = false;  // direction of the next stress shift

  // Internal addresses kept across moves besides the tracked one (see Pin).
  std::array<uint16_t*, 4> pins{};
  uint8_t pinCount = 0;

  uint16_t areaEnd() const { return static_cast<uint16_t>(areaBase + areaSize); }
  uint16_t gap() const { return static_cast<uint16_t>(heapStart - recordsEnd); }
  uint16_t freeSpace() const { return static_cast<uint16_t>(areaEnd() - heapEnd); }
};

}  // namespace qv
