// Expanded memory for the program and screen areas: both are addressed at
// offset 0 of the manager's page frame, so only one of them is visible at a
// time. Without a manager (or when it refuses) an area is a DOS block.
#pragma once

#include <cstdint>

#include "kernel/platform/memory.h"

namespace qv {

struct Kernel;

inline constexpr uint32_t kEmsPageSize = 16384;

// Sets noExpandedMemory and the page frame segment.
void detectExpandedMemory(Kernel& k);

// An area of `size` bytes from expanded memory or, failing that, DOS memory.
// On success returns true and the area's far address; the handle and page
// count stay 0 for a DOS block. False when neither can provide it.
bool allocateArea(Kernel& k, uint32_t size, uint16_t& handle, uint16_t& pages, FarPtr& area);

// Map the area's pages into the frame (logical page i at physical page i);
// nothing when the area has no handle. A refused mapping sets the pop-down
// request.
void mapProgramArea(Kernel& k);
void mapScreenArea(Kernel& k);

// The manager's page map around a pop-up, under the program area's handle.
// saveMapping returns false when the manager refuses.
bool saveMapping(Kernel& k);
void restoreMapping(Kernel& k);

// Frees both handles (after restoreMapping).
void releaseExpandedMemory(Kernel& k);

// Pages of both areas that came from expanded memory.
uint16_t expandedPages(const Kernel& k);

}  // namespace qv
