// In-line readers of value-stack cells and variable records for the fast
// paths: each either reads a number with no effect at all (an integer or real
// cell, or a reference to an existing numeric scalar or element of a
// dimensioned array within its bound) or says it cannot, leaving the general
// pop to do what reading would do (create the variable, dimension the array,
// report the error).
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/core/arithmetic.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables_state.h"
#include "kernel/platform/memory.h"

namespace qv::fast {

[[gnu::always_inline]] inline uint16_t word(const uint8_t* p) {
  return wordAt(p);
}
[[gnu::always_inline]] inline void setWord(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);  // the host is little-endian, as the guest
}

// The entry of an existing scalar record, 0 when reading it is not that simple.
// `data` is the data segment's first byte.
[[gnu::always_inline]] inline uint16_t scalarEntry(const uint8_t* data, uint8_t number) {
  const uint16_t record = word(data + kSlotTableOffset + 2 * number);
  if (record == 0 || (data[record] & vflag::kArray)) return 0;
  return record;
}

// The entry of an element of a dimensioned array within its bound, else 0.
[[gnu::always_inline]] inline uint16_t elementEntry(const uint8_t* data, uint8_t number,
                                                    int16_t index) {
  const uint16_t record = word(data + kSlotTableOffset + 2 * number);
  if (record == 0 || index < 0) return 0;
  const uint8_t flags = data[record];
  if ((flags & (vflag::kArray | vflag::kUndimensioned)) != vflag::kArray) return 0;
  if (static_cast<uint16_t>(index) > word(data + record + 1)) return 0;
  return static_cast<uint16_t>(record + kArrayHeaderSize + kElementSize * index);
}

// The number an entry holds; false for a string or an empty value.
[[gnu::always_inline]] inline bool entryNumber(const uint8_t* data, uint16_t entry,
                                               NumericValue& out) {
  const uint8_t flags = data[entry];
  const uint16_t length = word(data + entry + 1);
  const uint8_t* value = data + word(data + entry + 3);
  if (length == 2 && (flags & vflag::kInteger)) {
    out.isInteger = true;
    out.integer = static_cast<int16_t>(word(value));
    return true;
  }
  if (length == 8 && (flags & vflag::kReal)) {
    out.isInteger = false;
    std::memcpy(&out.real, value, 8);
    return true;
  }
  return false;
}

// The entry a reference cell ending at `end` denotes when it exists as above,
// with the cell's size; 0 otherwise.
[[gnu::always_inline]] inline uint16_t referenceEntry(const uint8_t* stack, uint16_t end,
                                                      const uint8_t* data, uint16_t& size) {
  if (end >= 2 && stack[end - 1] == kVariableCell) {
    size = 2;
    return scalarEntry(data, stack[end - 2]);
  }
  if (end >= 5 && stack[end - 1] == kElementCell) {
    size = 5;
    return elementEntry(data, stack[end - 2], static_cast<int16_t>(word(stack + end - 5)));
  }
  return 0;
}

// The number in the cell ending at `end`: a number cell or a reference to an
// existing number. Its size, or 0 when the general pop must read it.
[[gnu::always_inline]] inline uint16_t cellNumber(const uint8_t* stack, uint16_t end,
                                                  const uint8_t* data, NumericValue& out) {
  if (end == 0) return 0;
  const uint8_t type = stack[end - 1];
  if (type == kIntegerCell && end >= 3) {
    out.isInteger = true;
    out.integer = static_cast<int16_t>(word(stack + end - 3));
    return 3;
  }
  if (type == kRealCell && end >= 9) {
    out.isInteger = false;
    std::memcpy(&out.real, stack + end - 9, 8);
    return 9;
  }
  uint16_t size = 0;
  const uint16_t entry = referenceEntry(stack, end, data, size);
  if (entry == 0 || !entryNumber(data, entry, out)) return 0;
  return size;
}

}  // namespace qv::fast
