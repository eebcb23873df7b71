// Reading and storing variable values: scalars, elements, temporaries.
#include "kernel/core/variables.h"

#include <bit>
#include <cstring>

#include "kernel/core/errors.h"
#include "kernel/core/variables_internal.h"
#include "kernel/platform/memory.h"

namespace qv {

using vars::Pin;

namespace {

// The record of a scalar, created holding the empty value when its slot is empty.
bool scalarEntry(Kernel& k, uint8_t number, uint16_t& entry) {
  uint16_t record = slotOf(k, number);
  if (record == 0) {
    if (!growRecordZone(k, kScalarRecordSize)) return false;
    record = k.vars.recordsEnd;
    vars::setEntry(k, record, {vflag::kEmpty, 0, k.vars.heapStart});
    *dataAt(k, record + 5) = 0;
    k.vars.recordsEnd = static_cast<uint16_t>(record + kScalarRecordSize);
    vars::setSlot(k, number, record);
  } else if (vars::isArray(k, record)) {
    return fail(k, err::kInternalMemoryCorrupt);
  }
  entry = record;
  return true;
}

// The entry of an element: a missing array is created and an undimensioned one
// dimensioned with upper bound 10 before the subscript is checked.
bool arrayEntry(Kernel& k, uint8_t number, int16_t index, uint16_t& entry) {
  uint16_t record = slotOf(k, number);
  if (record != 0 && !vars::isArray(k, record)) return fail(k, err::kInternalMemoryCorrupt);
  if (record == 0 || !vars::isDimensioned(k, record)) {
    if (!dimensionArray(k, number, kAutoUpperBound)) return false;
    record = slotOf(k, number);
  }
  const auto i = static_cast<uint16_t>(index);
  if (i > vars::upperBound(k, record)) return fail(k, err::kSubscriptOutOfRange);
  entry = vars::elementEntry(record, i);
  return true;
}

bool valueEntry(Kernel& k, uint8_t number, int16_t index, uint16_t& entry) {
  return index == -1 ? scalarEntry(k, number, entry) : arrayEntry(k, number, index, entry);
}

// Stores a fixed-size number, writing over the old block when it has that size
// (then the entry only takes the new type).
bool storeNumber(Kernel& k, uint8_t number, int16_t index, const void* bytes, uint16_t size,
                 uint8_t flags) {
  uint16_t entry = 0;
  if (!valueEntry(k, number, index, entry)) return false;
  const VariableValue old = vars::entryAt(k, entry);
  uint16_t address = old.address;
  if (old.length == size && !(old.flags & vflag::kNoData)) {
    std::memcpy(dataAt(k, address), bytes, size);
    const auto kept = static_cast<uint8_t>(old.flags & (vflag::kUndimensioned | vflag::kArray));
    *dataAt(k, entry) = static_cast<uint8_t>(kept | flags);
    return true;
  }
  if (!allocateData(k, size, address)) return false;
  std::memcpy(dataAt(k, address), bytes, size);
  return storeValue(k, number, index, address, size, flags);
}

}  // namespace

std::string textAt(Kernel& k, uint16_t address, uint16_t length) {
  return std::string(reinterpret_cast<const char*>(dataAt(k, address)), length);
}

bool readVariable(Kernel& k, uint8_t number, VariableValue& value) {
  return readValue(k, number, -1, value);
}

bool readElement(Kernel& k, uint8_t number, int16_t index, VariableValue& value) {
  uint16_t entry = 0;
  if (!arrayEntry(k, number, index, entry)) return false;
  value = vars::entryAt(k, entry);
  return true;
}

bool readValueEntry(Kernel& k, uint8_t number, int16_t index, VariableValue& value) {
  uint16_t entry = 0;
  if (!valueEntry(k, number, index, entry)) return false;
  value = vars::entryAt(k, entry);
  return true;
}

bool storeValue(Kernel& k, uint8_t number, int16_t index, uint16_t address, uint16_t length,
                uint8_t flags) {
  Pin pin(k, address);
  uint16_t entry = 0;
  if (!valueEntry(k, number, index, entry)) {
    releaseData(k, address, length);
    return false;
  }
  const VariableValue old = vars::entryAt(k, entry);
  // Releasing may compact; the entry stays where it is and the new address is pinned.
  if (old.address != address && !(old.flags & vflag::kNoData))
    releaseData(k, old.address, old.length);
  const auto kept = static_cast<uint8_t>(old.flags & (vflag::kUndimensioned | vflag::kArray));
  const auto bits = static_cast<uint8_t>(flags & (vflag::kInteger | vflag::kReal | vflag::kString));
  vars::setEntry(k, entry, {static_cast<uint8_t>(kept | bits), length, address});
  return true;
}

bool storeInteger(Kernel& k, uint8_t number, int16_t index, int16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return storeNumber(k, number, index, bytes, 2, vflag::kInteger);
}

bool storeReal(Kernel& k, uint8_t number, int16_t index, double value) {
  static_assert(sizeof(double) == 8);
  return storeNumber(k, number, index, &value, 8, vflag::kReal);
}

bool copyString(Kernel& k, uint8_t number, int16_t index, uint16_t source, uint16_t length) {
  uint16_t address = 0;
  {
    Pin pin(k, source);
    if (!allocateData(k, length, address)) return false;
  }
  std::memmove(dataAt(k, address), dataAt(k, source), length);
  return storeValue(k, number, index, address, length, vflag::kString);
}

bool storeText(Kernel& k, uint8_t number, int16_t index, std::string_view text) {
  if (text.size() > 0xFFFF) return fail(k, err::kOutOfMemory);
  const auto length = static_cast<uint16_t>(text.size());
  uint16_t address = 0;
  if (!allocateData(k, length, address)) return false;
  if (length) std::memcpy(dataAt(k, address), text.data(), length);
  return storeValue(k, number, index, address, length, vflag::kString);
}

// The temporary's record goes first, so that a failing store (which releases the
// data) leaves no second owner of it behind.
bool adoptTemporary(Kernel& k, uint8_t number, int16_t index, uint8_t temporary) {
  const uint16_t record = slotOf(k, temporary);
  if (record == 0) return fail(k, err::kVariableTableCorrupt);
  if (vars::isArray(k, record)) return fail(k, err::kInternalMemoryCorrupt);
  const VariableValue value = vars::entryAt(k, record);
  vars::removeRecordBytes(k, record, kScalarRecordSize);
  vars::setSlot(k, temporary, 0);
  return storeValue(k, number, index, value.address, value.length, value.flags);
}

bool resizeString(Kernel& k, uint8_t number, int16_t index, uint16_t newLength) {
  VariableState& v = k.vars;
  v.compacted = false;
  VariableValue value;
  if (!readValue(k, number, index, value)) return false;
  const uint16_t oldLength = value.length;
  v.trackedAddress = value.address;

  if (oldLength == 0) {
    const bool moved = v.compacted;
    uint16_t address = 0;
    if (!allocateData(k, newLength, address)) return false;
    v.compacted = v.compacted || moved;
    v.trackedAddress = address;
  } else if (newLength < oldLength) {
    releaseData(k, static_cast<uint16_t>(v.trackedAddress + newLength),
                static_cast<uint16_t>(oldLength - newLength));
  } else if (newLength > oldLength) {
    compactHeap(k);
    const auto grow = static_cast<uint16_t>(newLength - oldLength);
    if (v.freeSpace() < grow && !shrinkGap(k, static_cast<uint16_t>(grow - v.freeSpace())))
      return false;
    // Open `grow` bytes right after the string by shifting the heap above it up.
    const auto from = static_cast<uint16_t>(v.trackedAddress + oldLength);
    if (from > v.heapEnd || from < v.heapStart) return fail(k, err::kInternalMemoryCorrupt);
    vars::moveHeapTail(k, from, grow);
  }
  return storeValue(k, number, index, v.trackedAddress, newLength, vflag::kString);
}

namespace {

// The slots of the temporaries, four to a 64-bit word: 36 slots, 9 words.
constexpr int kTemporaryWords = (kVariableCount - kFirstTemporary) / 4;
static_assert((kVariableCount - kFirstTemporary) % 4 == 0);

// The slots of the temporaries, where they lie in the data segment.
const uint8_t* temporarySlots(Kernel& k) {
  return dataAt(k, vars::slotAddress(kFirstTemporary));
}
uint64_t slotWord(const uint8_t* slots, int word) {
  uint64_t four = 0;
  std::memcpy(&four, slots + 8 * word, sizeof four);
  return four;
}

}  // namespace

// The lowest temporary whose slot is empty, found a word of slots at a time.
bool allocateTemporary(Kernel& k, uint8_t& number) {
  constexpr uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
  const uint8_t* const table = temporarySlots(k);
  for (int w = 0; w < kTemporaryWords; ++w) {
    const uint64_t slots = slotWord(table, w);
    // The high bit of each empty slot (the lowest one is exact).
    const uint64_t empty = (slots - kLow) & ~slots & kHigh;
    if (empty != 0) {
      number = static_cast<uint8_t>(kFirstTemporary + 4 * w + std::countr_zero(empty) / 16);
      k.interp.temporariesInUse = true;
      return true;
    }
  }
  return fail(k, err::kOutOfMemory);
}

bool addTemporaryString(Kernel& k, uint8_t temporary, uint16_t address, uint16_t length) {
  VariableState& v = k.vars;
  if (v.gap() < kScalarRecordSize || v.stressCompaction) {
    // The record zone takes bytes from the heap, which may move the new data.
    Pin pin(k, address);
    if (!growRecordZone(k, kScalarRecordSize)) {
      releaseData(k, address, length);
      return false;
    }
  }
  const uint16_t record = v.recordsEnd;
  const uint8_t bytes[kScalarRecordSize] = {vflag::kString,
                                            static_cast<uint8_t>(length),
                                            static_cast<uint8_t>(length >> 8),
                                            static_cast<uint8_t>(address),
                                            static_cast<uint8_t>(address >> 8),
                                            0};
  v.recordsEnd = static_cast<uint16_t>(record + kScalarRecordSize);
  uint8_t* const area = dataAt(k, 0);
  std::memcpy(area + record, bytes, sizeof bytes);
  uint8_t* const slot = area + vars::slotAddress(temporary);
  slot[0] = static_cast<uint8_t>(record);
  slot[1] = static_cast<uint8_t>(record >> 8);
  return true;
}

namespace {

// deleteVariable for a temporary. Temporaries are made at the end of the record
// zone and deleted from the highest down, so a scalar one is mostly the last
// record: its data is released and the record zone ends before it.
void deleteTemporary(Kernel& k, uint8_t number) {
  VariableState& v = k.vars;
  uint8_t* const area = dataAt(k, 0);
  uint8_t* const slot = area + vars::slotAddress(number);
  const auto record = wordAt(slot);
  const uint8_t* const entry = area + record;
  const uint8_t flags = entry[0];
  if (record + kScalarRecordSize != v.recordsEnd || (flags & vflag::kArray))
    return deleteVariable(k, number);
  // Released first: a compaction it starts moves the record's address too.
  if (!(flags & vflag::kNoData)) releaseData(k, wordAt(entry + 3), wordAt(entry + 1));
  v.recordsEnd = record;
  slot[0] = slot[1] = 0;
}

}  // namespace

// Deletes the temporaries from the highest down, skipping empty slots a word
// at a time.
void freeTemporaries(Kernel& k) {
  const uint8_t* const table = temporarySlots(k);
  // The words holding a slot in use (deleting a temporary empties no other
  // slot); mostly the first alone, as temporaries are taken lowest first.
  uint64_t above = 0;
  for (int w = 1; w < kTemporaryWords; ++w) above |= slotWord(table, w);
  unsigned used = 1;
  if (above != 0)
    for (int w = 1; w < kTemporaryWords; ++w) used |= unsigned{slotWord(table, w) != 0} << w;
  while (used != 0) {
    const int w = 31 - std::countl_zero(used);
    used &= ~(1u << w);
    uint64_t slots = slotWord(table, w);
    while (slots != 0) {
      const int lane = (63 - std::countl_zero(slots)) / 16;
      deleteTemporary(k, static_cast<uint8_t>(kFirstTemporary + 4 * w + lane));
      slots &= ~(uint64_t{0xFFFF} << (16 * lane));
    }
  }
  k.interp.temporariesInUse = false;
}

}  // namespace qv
