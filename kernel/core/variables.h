// The variable table and the variable area: reading and storing values, the
// string heap allocator with its free list and compaction, arrays, temporaries.
//
// A variable and an index denote a scalar when the index is -1, else that element.
// Every operation that can fail returns false with k.errorCode set (error 3 "Out
// of memory" unless stated). Any call that allocates, stores, reads a missing
// variable or grows the record zone may move heap data: an address held across it
// must be parked in k.vars.trackedAddress, or re-read when k.vars.compacted is set
// afterwards (allocateData, ensureFree and resizeString clear the flag first).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/kernel.h"

namespace qv {

// What a scalar record or an element entry holds.
struct VariableValue {
  uint8_t flags = 0;
  uint16_t length = 0;
  uint16_t address = 0;  // data address; meaningless when length is 0
  bool isInteger() const { return length == 2 && (flags & vflag::kInteger); }
  bool isReal() const { return length == 8 && (flags & vflag::kReal); }
  bool isString() const { return !isInteger() && !isReal(); }  // empty values included
};

// --- Bytes of the data segment ---------------------------------------------

// The byte at a data address; a block of the variable area is contiguous from it.
inline uint8_t* dataAt(Kernel& k, uint16_t address) {
  return k.mem.data() + Memory::linear(k.dataSegment, address);
}
namespace vars {
inline uint16_t word(Kernel& k, uint16_t address) {
  const uint8_t* p = dataAt(k, address);
  return wordAt(p);
}
// A value entry: a scalar record or an element entry, five bytes from its flags.
inline VariableValue entryAt(Kernel& k, uint16_t entry) {
  const uint8_t* p = dataAt(k, entry);
  return {p[0], wordAt(p + 1), wordAt(p + 3)};
}
}  // namespace vars

// The record address in a variable's slot, 0 for an empty slot.
inline uint16_t slotOf(Kernel& k, uint8_t number) {
  return vars::word(k, static_cast<uint16_t>(kSlotTableOffset + 2 * number));
}
// The text of length bytes at a data address.
std::string textAt(Kernel& k, uint16_t address, uint16_t length);

// --- Reading ---------------------------------------------------------------

// A missing scalar is created holding the empty value. A number used as an array:
// error 5 "Internal memory corrupt".
bool readVariable(Kernel& k, uint8_t number, VariableValue& value);
// A missing array is created undimensioned; an undimensioned one is dimensioned
// with upper bound 10; an index above the upper bound (unsigned): error 8.
bool readElement(Kernel& k, uint8_t number, int16_t index, VariableValue& value);
// readVariable for index -1, else readElement.
bool readValueEntry(Kernel& k, uint8_t number, int16_t index, VariableValue& value);
// readValueEntry, with an existing scalar read in line.
inline bool readValue(Kernel& k, uint8_t number, int16_t index, VariableValue& value) {
  if (index == -1) {
    const uint16_t record = slotOf(k, number);
    if (record != 0 && !(*dataAt(k, record) & vflag::kArray)) {
      value = vars::entryAt(k, record);
      return true;
    }
  }
  return readValueEntry(k, number, index, value);
}

// --- Storing ---------------------------------------------------------------

// Points the value at the given data, which it then owns; the old data is released
// when its address differs. On failure the given data is released.
bool storeValue(Kernel& k, uint8_t number, int16_t index, uint16_t address, uint16_t length,
                uint8_t flags);
// Reuse the old block when it has the right size.
bool storeInteger(Kernel& k, uint8_t number, int16_t index, int16_t value);
bool storeReal(Kernel& k, uint8_t number, int16_t index, double value);
// Copies length bytes from a data address (the source may move meanwhile).
bool copyString(Kernel& k, uint8_t number, int16_t index, uint16_t source, uint16_t length);
// Stores a host text as a string value (at most 65535 bytes).
bool storeText(Kernel& k, uint8_t number, int16_t index, std::string_view text);
// The destination takes over the temporary's value without a copy; the temporary's
// record is removed. An empty temporary slot: error 4 "Variable table corrupt".
bool adoptTemporary(Kernel& k, uint8_t number, int16_t index, uint8_t temporary);
// Changes the length of a string value in place; the new data address is left in
// k.vars.trackedAddress. Bytes added at the end are undefined until written.
bool resizeString(Kernel& k, uint8_t number, int16_t index, uint16_t newLength);

// --- Heap ------------------------------------------------------------------

bool allocateData(Kernel& k, uint16_t n, uint16_t& address);
void releaseData(Kernel& k, uint16_t address, uint16_t n);
void compactHeap(Kernel& k);
bool growRecordZone(Kernel& k, uint16_t n);
bool shrinkGap(Kernel& k, uint16_t n);
// Compacts when the free space is below n; returns the compaction flag.
bool ensureFree(Kernel& k, uint16_t n);
// The gap plus the free space above the heap.
uint16_t freeBytes(const Kernel& k);

// --- Variables as a whole --------------------------------------------------

// Erases a dimensioned array, which then re-dimensions it with upper bound n
// (0 to 13106, else error 3) and empty elements.
bool dimensionArray(Kernel& k, uint8_t number, uint16_t n);
// Releases the elements' data; unless k.vars.keepDimensions, the array becomes
// undimensioned. Nothing for an empty slot. A scalar: error 5.
bool eraseArray(Kernel& k, uint8_t number);
// Releases the variable's data and removes its record; the slot becomes empty.
void deleteVariable(Kernel& k, uint8_t number);
// Empties every variable; arrays keep their bounds when keepDimensions (CLEAR),
// else become undimensioned (RUN). Drops the whole heap.
void clearVariables(Kernel& k, bool keepDimensions);
// No records, an empty heap at area start + areaSize / 32, all slots empty.
void wipeVariables(Kernel& k);

// --- Temporaries -----------------------------------------------------------

// The lowest free temporary number (its slot stays empty until a store); none
// free: error 3. Sets the temporaries-in-use flag.
bool allocateTemporary(Kernel& k, uint8_t& number);
// Adds the record of a temporary whose slot is empty, holding the string at
// `address` (newTemporaryString's last step).
bool addTemporaryString(Kernel& k, uint8_t temporary, uint16_t address, uint16_t length);
// A new temporary holding a string of `length` bytes, made as allocateTemporary
// then storeText make it: fill(bytes) writes the text once its block is
// allocated (a text copied from a variable is located there again first),
// then the record is added at the end of the record zone.
template <class Fill>
bool newTemporaryString(Kernel& k, uint16_t length, uint8_t& temporary, Fill fill) {
  uint16_t address = 0;
  if (!allocateTemporary(k, temporary) || !allocateData(k, length, address)) return false;
  if (length) fill(dataAt(k, address));
  return addTemporaryString(k, temporary, address, length);
}
// Deletes every existing temporary and clears the temporaries-in-use flag.
void freeTemporaries(Kernel& k);

// --- Checking --------------------------------------------------------------

// Walks the slot table, the record zone, the heap and the free list; returns the
// first broken invariant (variables_state.h), or an empty string.
std::string checkVariableArea(Kernel& k);

}  // namespace qv
