// The record zone: arrays and their dimensioning, deleting and clearing
// variables, and the wipe of the whole variable area.
#include <cassert>
#include <cstring>

#include "kernel/core/errors.h"
#include "kernel/core/variables_internal.h"

namespace qv {

// Slides the records above the hole down by n bytes and lowers their slots to match. A slot equal
// to `at` is not changed, so a caller that removes a whole record must set that slot itself, as
// deleteVariable and dimensionArray do. The range must end at or below recordsEnd.
void vars::removeRecordBytes(Kernel& k, uint16_t at, uint16_t n) {
  VariableState& v = k.vars;
  const auto from = static_cast<uint16_t>(at + n);
  const bool tail = from == v.recordsEnd;  // no record lies above: no slot moves
  std::memmove(dataAt(k, at), dataAt(k, from), v.recordsEnd - from);
  v.recordsEnd = static_cast<uint16_t>(v.recordsEnd - n);
  if (tail) return;
  for (int number = 0; number < kVariableCount; ++number) {
    const uint16_t record = slotOf(k, static_cast<uint8_t>(number));
    if (record > at) setSlot(k, static_cast<uint8_t>(number), static_cast<uint16_t>(record - n));
  }
}

// Releases the data of each element and leaves its entry with length 0; with removeEntries the
// entries go too and just the 4-byte header stays. A missing or undimensioned array is left alone.
void vars::eraseElements(Kernel& k, uint8_t number, bool removeEntries) {
  const uint16_t record = slotOf(k, number);
  if (record == 0 || !isDimensioned(k, record)) return;
  const uint32_t count = upperBound(k, record) + 1u;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t entry = elementEntry(record, static_cast<uint16_t>(i));
    // The entry is read on its own turn because a release that fills the free list compacts the
    // heap, which can change the addresses held in later entries.
    VariableValue value = entryAt(k, entry);
    if (!(value.flags & vflag::kNoData)) releaseData(k, value.address, value.length);
    value.length = 0;
    value.address = k.vars.heapStart;
    setEntry(k, entry, value);
  }
  if (removeEntries) {
    *dataAt(k, record) |= vflag::kUndimensioned;
    // The header lies below the removed range, so the array's own slot stays valid. For the
    // largest bound, 13106, the size is 13107 * 5 = 65535, which still fits 16 bits.
    removeRecordBytes(k, static_cast<uint16_t>(record + kArrayHeaderSize),
                      static_cast<uint16_t>(count * kElementSize));
  }
}

bool eraseArray(Kernel& k, uint8_t number) {
  const uint16_t record = slotOf(k, number);
  if (record != 0 && !vars::isArray(k, record)) return fail(k, err::kInternalMemoryCorrupt);
  vars::eraseElements(k, number, !k.vars.keepDimensions);
  return true;
}

bool dimensionArray(Kernel& k, uint8_t number, uint16_t n) {
  VariableState& v = k.vars;
  uint16_t record = slotOf(k, number);
  if (record == 0) {
    if (!growRecordZone(k, kArrayHeaderSize)) return false;
    record = v.recordsEnd;
    *dataAt(k, record) = vflag::kNewArray;
    vars::setWord(k, record + 1, 0);
    *dataAt(k, record + 3) = 0;
    v.recordsEnd = static_cast<uint16_t>(record + kArrayHeaderSize);
    vars::setSlot(k, number, record);
  } else if (!vars::isArray(k, record)) {
    return fail(k, err::kInternalMemoryCorrupt);
  } else {
    vars::eraseElements(k, number, true);
  }
  // Any old elements are gone by now, so a failure from here on leaves an undimensioned header
  // behind.
  if (n > kMaxUpperBound) return fail(k, err::kOutOfMemory);
  const auto size = static_cast<uint16_t>(kElementSize * (n + 1u));
  if (!growRecordZone(k, size)) return false;

  // The header moves to the end of the record zone, where its elements will follow.
  record = slotOf(k, number);
  // Removing and re-adding the header needs no extra room. With the header at 0x4000, a scalar at
  // 0x4004 and recordsEnd 0x400A, the scalar slides to 0x4000, the header lands at 0x4006 and
  // recordsEnd is 0x400A again.
  if (record + kArrayHeaderSize != v.recordsEnd) {
    uint8_t header[kArrayHeaderSize];
    std::memcpy(header, dataAt(k, record), kArrayHeaderSize);
    vars::removeRecordBytes(k, record, kArrayHeaderSize);
    record = v.recordsEnd;
    std::memcpy(dataAt(k, record), header, kArrayHeaderSize);
    v.recordsEnd = static_cast<uint16_t>(record + kArrayHeaderSize);
    vars::setSlot(k, number, record);
  }
  for (uint32_t i = 0; i <= n; ++i)
    vars::setEntry(k, vars::elementEntry(record, static_cast<uint16_t>(i)),
                   {vflag::kEmpty, 0, v.heapStart});
  // The zone grows over the entries just written; the bound and the cleared flag then make the
  // header describe them.
  v.recordsEnd = static_cast<uint16_t>(v.recordsEnd + size);
  vars::setWord(k, record + 1, n);
  *dataAt(k, record) &= static_cast<uint8_t>(~vflag::kUndimensioned);
  return true;
}

void deleteVariable(Kernel& k, uint8_t number) {
  const uint16_t record = slotOf(k, number);
  if (record == 0) return;
  if (vars::isArray(k, record)) {
    vars::eraseElements(k, number, true);
  } else {
    const VariableValue value = vars::entryAt(k, record);
    if (!(value.flags & vflag::kNoData)) releaseData(k, value.address, value.length);
  }
  // An array is down to its bare header here, so recordSize covers what is left. The slot is
  // cleared last because the steps before it find the record through it.
  vars::removeRecordBytes(k, record, static_cast<uint16_t>(vars::recordSize(k, record)));
  vars::setSlot(k, number, 0);
}

// Compaction is suspended throughout: the whole heap is dropped at the end.
void clearVariables(Kernel& k, bool keepDimensions) {
  VariableState& v = k.vars;
  v.keepDimensions = keepDimensions;
  v.clearing = true;
  for (int number = kVariableCount - 1; number >= 0; --number) {
    const uint16_t record = slotOf(k, static_cast<uint8_t>(number));
    if (record != 0 && vars::isArray(k, record)) eraseArray(k, static_cast<uint8_t>(number));
  }
  // Every scalar (and every kept element) becomes empty, records no slot points at
  // (left by loading a variable image) included.
  vars::forEachEntry(k, [&](uint16_t entry) {
    VariableValue value = vars::entryAt(k, entry);
    value.length = 0;
    value.address = v.heapStart;
    vars::setEntry(k, entry, value);
  });
  // No value owns data any more, so the heap can shrink to nothing in one step.
  v.heapEnd = v.heapStart;
  v.freeCount = 0;
  v.clearing = false;
  v.keepDimensions = false;
}

void wipeVariables(Kernel& k) {
  VariableState& v = k.vars;
  // The area lies above the slot table, and each block of it is contiguous from dataAt.
  assert(v.areaBase >= kSlotTableOffset + 2 * kVariableCount);
  assert(uint32_t{v.areaBase} + v.areaSize <= 0xFFFF);
  assert(Memory::linear(k.dataSegment, 0) + 0xFFFFu < Memory::kSize);
  v.freeCount = 0;
  v.recordsEnd = v.areaBase;
  // A gap of 1/32 of the area is left for records: 32768 / 32 = 1024 bytes, so base 0x4000 puts
  // the heap at 0x4400.
  v.heapStart = v.heapEnd = static_cast<uint16_t>(v.areaBase + v.areaSize / 32);
  for (int number = 0; number < kVariableCount; ++number)
    vars::setSlot(k, static_cast<uint8_t>(number), 0);
  v.trackedAddress = 0;
  v.keepDimensions = false;
  v.clearing = false;
  k.interp.temporariesInUse = false;
}

}  // namespace qv
