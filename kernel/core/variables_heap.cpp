// The string heap: best-fit allocation from the free list, release with merging
// into the block below, compaction, and the moves of the whole heap that give
// bytes to the record zone or take them from the gap.
#include <algorithm>
#include <cstring>

#include "kernel/core/errors.h"
#include "kernel/core/variables_internal.h"

namespace qv {

namespace {

// Bytes the stress switch shifts the heap by before each allocation.
constexpr uint16_t kStressShift = 8;

// The stress switch: compact, then move the whole heap a few bytes down or up,
// so every data address changes and a stale one reads wrong bytes.
void stressMove(Kernel& k, uint16_t need) {
  VariableState& v = k.vars;
  compactHeap(k);
  if (v.stressShiftDown && v.gap() >= kStressShift)
    vars::shiftHeap(k, -kStressShift);
  else if (uint32_t{v.freeSpace()} >= uint32_t{need} + kStressShift)
    vars::shiftHeap(k, kStressShift);
  v.stressShiftDown = !v.stressShiftDown;
}

}  // namespace

uint16_t freeBytes(const Kernel& k) {
  return static_cast<uint16_t>(k.vars.gap() + k.vars.freeSpace());
}

// Contract: returns a block of n bytes that nobody owns; the caller stores it into
// a value (storeValue) or releases it. Clears the compaction flag first; it is
// set afterwards when data moved, and any address held across the call must be
// parked or re-read.
bool allocateData(Kernel& k, uint16_t n, uint16_t& address) {
  VariableState& v = k.vars;
  v.compacted = false;
  if (v.stressCompaction && !v.clearing) stressMove(k, n);

  // The first block of exactly n bytes can be bettered by none.
  int best = -1;
  uint16_t bestSize = 0;
  for (int i = 0; i < v.freeCount; ++i) {
    const uint16_t size = v.freeList[i].size;
    if (size >= n && (best < 0 || size < bestSize)) {
      best = i;
      bestSize = size;
      if (size == n) break;
    }
  }
  if (best >= 0) {
    FreeBlock& block = v.freeList[best];
    address = block.address;
    if (block.size == n) {
      block = v.freeList[--v.freeCount];
    } else {
      block.address = static_cast<uint16_t>(block.address + n);
      block.size = static_cast<uint16_t>(block.size - n);
    }
    return true;
  }

  if (v.freeSpace() < n) {
    compactHeap(k);
    if (v.freeSpace() < n && !shrinkGap(k, static_cast<uint16_t>(n - v.freeSpace()))) return false;
  }
  address = v.heapEnd;
  v.heapEnd = static_cast<uint16_t>(v.heapEnd + n);
  return true;
}

void releaseData(Kernel& k, uint16_t address, uint16_t n) {
  VariableState& v = k.vars;
  if (n == 0) return;
  for (int i = v.freeCount - 1; i >= 0; --i) {
    FreeBlock& block = v.freeList[i];
    if (block.address + block.size == address) {
      block.size = static_cast<uint16_t>(block.size + n);
      return;
    }
  }
  v.freeList[v.freeCount++] = {address, n};
  if (v.freeCount == kFreeListSize) compactHeap(k);
}

// Closes every free block by moving the heap bytes above it down. A data address
// drops by the sizes of the free blocks that end at or below it.
void compactHeap(Kernel& k) {
  VariableState& v = k.vars;
  if (v.clearing) {
    v.freeCount = 0;
    return;
  }
  v.compacted = true;
  if (v.freeCount == 0) return;
  ++v.compactions;

  FreeBlock* list = v.freeList.data();
  const int count = v.freeCount;
  std::sort(list, list + count,
            [](const FreeBlock& a, const FreeBlock& b) { return a.address < b.address; });

  uint16_t to = list[0].address;
  for (int i = 0; i < count; ++i) {
    const uint16_t from = static_cast<uint16_t>(list[i].address + list[i].size);
    const uint16_t end = i + 1 < count ? list[i + 1].address : v.heapEnd;
    if (end > from) {
      std::memmove(dataAt(k, to), dataAt(k, from), end - from);
      to = static_cast<uint16_t>(to + (end - from));
    }
  }
  v.heapEnd = to;

  // Ends and running totals of the sorted blocks, for the address fix-up.
  std::array<uint16_t, kFreeListSize> ends{};
  std::array<uint16_t, kFreeListSize> below{};
  uint16_t total = 0;
  for (int i = 0; i < count; ++i) {
    ends[i] = static_cast<uint16_t>(list[i].address + list[i].size);
    total = static_cast<uint16_t>(total + list[i].size);
    below[i] = total;
  }
  vars::remapAddresses(k, [&](uint16_t a) {
    const int n =
        static_cast<int>(std::upper_bound(ends.begin(), ends.begin() + count, a) - ends.begin());
    return n == 0 ? a : static_cast<uint16_t>(a - below[n - 1]);
  });
  v.freeCount = 0;
}

void vars::moveHeapTail(Kernel& k, uint16_t from, int delta) {
  VariableState& v = k.vars;
  std::memmove(dataAt(k, static_cast<uint16_t>(from + delta)), dataAt(k, from), v.heapEnd - from);
  v.heapEnd = static_cast<uint16_t>(v.heapEnd + delta);
  auto move = [&](uint16_t a) { return a >= from ? static_cast<uint16_t>(a + delta) : a; };
  remapAddresses(k, move);
  for (int i = 0; i < v.freeCount; ++i) v.freeList[i].address = move(v.freeList[i].address);
}

void vars::shiftHeap(Kernel& k, int delta) {
  moveHeapTail(k, k.vars.heapStart, delta);
  k.vars.heapStart = static_cast<uint16_t>(k.vars.heapStart + delta);
}

bool growRecordZone(Kernel& k, uint16_t n) {
  VariableState& v = k.vars;
  if (v.stressCompaction && !v.clearing) stressMove(k, n);
  if (v.gap() >= n) return true;
  compactHeap(k);
  const uint16_t need = static_cast<uint16_t>(n - v.gap());
  if (v.freeSpace() < need) return fail(k, err::kOutOfMemory);
  vars::shiftHeap(k, need);
  return true;
}

bool shrinkGap(Kernel& k, uint16_t n) {
  compactHeap(k);
  if (k.vars.gap() < n) return fail(k, err::kOutOfMemory);
  vars::shiftHeap(k, -static_cast<int>(n));
  return true;
}

bool ensureFree(Kernel& k, uint16_t n) {
  k.vars.compacted = false;
  if (k.vars.freeSpace() < n) compactHeap(k);
  return k.vars.compacted;
}

}  // namespace qv
