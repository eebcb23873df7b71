// The layout of the kernel's data segment (offsets): the words start-up fills,
// the scratch through which names and texts reach DOS, the slot table of the
// variable area (kSlotTableOffset, variables_state.h), then the kernel's stack
// and above it the heap.
#pragma once

#include <cstdint>

namespace qv::dseg {

inline constexpr uint16_t kHeapLimit = 0x0000;  // last byte the DOS block covers
inline constexpr uint16_t kHeapBreak = 0x0002;  // first free byte of the heap
inline constexpr uint16_t kPsp = 0x0004;
inline constexpr uint16_t kDosVersion = 0x0006;  // major in the low byte
inline constexpr uint16_t kZeroData = 0x0008;    // zero-filled data from here

// Transient scratch: names and small buffers on their way to DOS, and the
// kernel's "$"-terminated texts for DOS output. Nothing stays there.
inline constexpr uint16_t kScratch = 0x0100;        // 306 bytes: the first name
inline constexpr uint16_t kSecondScratch = 0x0240;  // 141 bytes: the second name

inline constexpr uint16_t kStackSize = 2048;
inline constexpr uint16_t kStackTop = 0x0E00;  // end of the kernel's stack: the heap starts here

}  // namespace qv::dseg
