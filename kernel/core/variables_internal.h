// Helpers shared by the variable-area sources: raw record access, the walk over
// every value in the record zone, and the address fix-ups after heap moves.
#pragma once

#include <cassert>
#include <cstdint>

#include "kernel/core/variables.h"

namespace qv::vars {

inline void setWord(Kernel& k, uint16_t address, uint16_t v) {
  uint8_t* p = dataAt(k, address);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t slotAddress(uint8_t number) {
  return static_cast<uint16_t>(kSlotTableOffset + 2 * number);
}
inline void setSlot(Kernel& k, uint8_t number, uint16_t record) {
  setWord(k, slotAddress(number), record);
}

inline void setEntry(Kernel& k, uint16_t entry, const VariableValue& v) {
  *dataAt(k, entry) = v.flags;
  setWord(k, entry + 1, v.length);
  setWord(k, entry + 3, v.address);
}

inline bool isArray(Kernel& k, uint16_t record) {
  return *dataAt(k, record) & vflag::kArray;
}
inline bool isDimensioned(Kernel& k, uint16_t record) {
  return !(*dataAt(k, record) & vflag::kUndimensioned);
}
inline uint16_t upperBound(Kernel& k, uint16_t record) {
  return word(k, record + 1);
}
inline uint16_t elementEntry(uint16_t record, uint16_t index) {
  return static_cast<uint16_t>(record + kArrayHeaderSize + kElementSize * index);
}

// Bytes the record at `record` takes in the record zone.
inline uint32_t recordSize(Kernel& k, uint16_t record) {
  if (!isArray(k, record)) return kScalarRecordSize;
  if (!isDimensioned(k, record)) return kArrayHeaderSize;
  return kArrayHeaderSize + uint32_t{kElementSize} * (upperBound(k, record) + 1u);
}

// Calls f(entry) for every value entry in the record zone: scalars, and the
// elements of dimensioned arrays (records without a slot included).
template <class F>
void forEachEntry(Kernel& k, F f) {
  uint32_t at = k.vars.areaBase;
  while (at < k.vars.recordsEnd) {
    const auto record = static_cast<uint16_t>(at);
    if (!isArray(k, record)) {
      f(record);
    } else if (isDimensioned(k, record)) {
      const uint32_t count = upperBound(k, record) + 1u;
      for (uint32_t i = 0; i < count; ++i) f(elementEntry(record, static_cast<uint16_t>(i)));
    }
    at += recordSize(k, record);
  }
}

// Applies `map` to every data address that moves with the heap: those of the
// record zone, the tracked address and the pinned ones.
template <class Map>
void remapAddresses(Kernel& k, Map map) {
  forEachEntry(k, [&](uint16_t entry) { setWord(k, entry + 3, map(word(k, entry + 3))); });
  k.vars.trackedAddress = map(k.vars.trackedAddress);
  for (int i = 0; i < k.vars.pinCount; ++i) *k.vars.pins[i] = map(*k.vars.pins[i]);
}

// Keeps a local data address right across calls that move heap data.
class Pin {
 public:
  Pin(Kernel& k, uint16_t& address) : k_(k) {
    assert(k.vars.pinCount < k.vars.pins.size());
    k.vars.pins[k.vars.pinCount++] = &address;
  }
  ~Pin() { --k_.vars.pinCount; }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

 private:
  Kernel& k_;
};

// Moves the heap bytes from `from` to the heap end by delta bytes (the caller has
// made room), and with them the heap end and every data address at or above `from`.
void moveHeapTail(Kernel& k, uint16_t from, int delta);
// Moves the whole heap by delta bytes.
void shiftHeap(Kernel& k, int delta);

// Removes n bytes of the record zone at `at`: the records above move down and
// the slots pointing above `at` follow them.
void removeRecordBytes(Kernel& k, uint16_t at, uint16_t n);

// Releases the data of every element of a dimensioned array and empties the
// elements; with removeEntries the array becomes undimensioned.
void eraseElements(Kernel& k, uint8_t number, bool removeEntries);

}  // namespace qv::vars
