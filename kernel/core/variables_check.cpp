// The heap-invariant walk of the variable area, for tests and debugging.
#include <algorithm>
#include <vector>

#include "kernel/core/variables_internal.h"

namespace qv {

namespace {

// Tests the variable area as a chain of checks, each relying on the ones before it: zone bounds,
// record sizes, the values' data, slots, then free blocks. Values and free blocks both become
// Block ranges, with the end exclusive and the owner named for the message. Sorted by start, these
// ranges must tile the heap exactly, so a leak shows as a hole and double ownership as an overlap.
// Nothing is repaired or moved.
struct Block {
  uint32_t start;
  uint32_t end;
  std::string owner;
};

std::string hex(uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x0000";
  for (int i = 5; i >= 2; --i, v >>= 4) s[i] = digits[v & 15];
  return s;
}

}  // namespace

std::string checkVariableArea(Kernel& k) {
  const VariableState& v = k.vars;
  const uint32_t areaEnd = uint32_t{v.areaBase} + v.areaSize;
  if (!(v.areaBase <= v.recordsEnd && v.recordsEnd <= v.heapStart && v.heapStart <= v.heapEnd &&
        v.heapEnd <= areaEnd))
    return "zone bounds out of order: records end " + hex(v.recordsEnd) + ", heap " +
           hex(v.heapStart) + ".." + hex(v.heapEnd);
  // releaseData compacts as soon as the list fills, which empties it, so a full list never
  // outlasts a call.
  if (v.freeCount >= kFreeListSize) return "free list holds 45 blocks";
  if (v.pinCount != 0) return "pinned addresses left behind";

  // Record starts, and the values with data.
  std::vector<uint16_t> records;
  std::vector<Block> blocks;
  uint32_t at = v.areaBase;
  while (at < v.recordsEnd) {
    const auto record = static_cast<uint16_t>(at);
    records.push_back(record);
    at += vars::recordSize(k, record);
  }
  // A mismatch means the loop ran at least once, so records is not empty here.
  if (at != v.recordsEnd) return "records overrun the record zone at " + hex(records.back());

  std::string problem;
  vars::forEachEntry(k, [&](uint16_t entry) {
    const VariableValue value = vars::entryAt(k, entry);
    // Only the first problem is kept, and an empty value owns no heap bytes, so its address is not
    // checked.
    if (!problem.empty() || value.length == 0) return;
    const std::string name = "value at " + hex(entry);
    if ((value.flags & vflag::kNoData))
      problem = name + " has data but is flagged empty";
    else if ((value.flags & vflag::kInteger) && value.length != 2)
      problem = name + " is an integer of length " + std::to_string(value.length);
    else if ((value.flags & vflag::kReal) && value.length != 8)
      problem = name + " is a real of length " + std::to_string(value.length);
    else if (value.address < v.heapStart || uint32_t{value.address} + value.length > v.heapEnd)
      problem = name + " points outside the heap: " + hex(value.address);
    blocks.push_back({value.address, uint32_t{value.address} + value.length, name});
  });
  if (!problem.empty()) return problem;

  for (int number = 0; number < kVariableCount; ++number) {
    const uint16_t record = slotOf(k, static_cast<uint8_t>(number));
    if (record == 0) continue;
    // The walk collected the starts in ascending order, as the binary search needs.
    if (!std::binary_search(records.begin(), records.end(), record))
      return "slot " + std::to_string(number) + " points at no record: " + hex(record);
    for (int other = 0; other < number; ++other)
      if (slotOf(k, static_cast<uint8_t>(other)) == record)
        return "slots " + std::to_string(other) + " and " + std::to_string(number) +
               " share a record";
  }

  for (int i = 0; i < v.freeCount; ++i) {
    const FreeBlock& f = v.freeList[i];
    // The sum is taken in 32 bits, since a 16-bit one could wrap and hide an overrun.
    if (f.size == 0 || f.address < v.heapStart || uint32_t{f.address} + f.size > v.heapEnd)
      return "free block " + std::to_string(i) + " outside the heap: " + hex(f.address);
    blocks.push_back({f.address, uint32_t{f.address} + f.size, "free block " + std::to_string(i)});
  }

  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.start < b.start; });
  uint32_t covered = v.heapStart;
  for (const Block& b : blocks) {
    if (b.start < covered) return b.owner + " overlaps the block below it";
    // With covered at 0x1010 and the next block at 0x1014, four bytes have no owner. While
    // clearing is set, compactHeap drops the free list without moving data, so holes are allowed
    // then.
    if (b.start > covered && !v.clearing)
      return "heap bytes " + hex(covered) + ".." + hex(b.start) + " belong to nobody";
    covered = b.end;
  }
  if (covered != v.heapEnd && !v.clearing)
    return "heap bytes " + hex(covered) + ".." + hex(v.heapEnd) + " belong to nobody";
  return {};
}

}  // namespace qv
