// Variable images: saveVariables writes the slot table and the variable area
// to a file (an image cut short by a full disk is taken off again),
// loadVariables reads them back into a kernel with the same area.
//
// Image: "vaRs", slot bytes S, base, records end, heap start, heap end, used
// bytes U (16-bit words), then S bytes of slots from slot 0, then U bytes of the
// area from its base.
//
// An image is outside input. loadVariables accepts it only when its header fits
// this area and, once read into place, the slots, the records and every value's
// data pass the variable-area check; otherwise the variables as they were before
// the statement come back and the DOS error word says why (11 a refused image,
// 13 one cut short, or the DOS error of the read).
#include <array>
#include <cstring>
#include <vector>

#include "kernel/core/data_segment.h"
#include "kernel/core/dispatch.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/dos/dos_services.h"
#include "kernel/platform/memory.h"

namespace qv {

namespace {

constexpr char kImageMagic[4] = {'v', 'a', 'R', 's'};
constexpr uint16_t kHeaderSize = 16;
constexpr uint16_t kSavedSlotBytes = 2 * kFirstTemporary;  // program variables only
constexpr uint16_t kHeaderBuffer = dseg::kScratch;

struct ImageHeader {
  uint16_t slotBytes = 0;
  uint16_t base = 0;
  uint16_t recordsEnd = 0;
  uint16_t heapStart = 0;
  uint16_t heapEnd = 0;
  uint16_t usedBytes = 0;
};

void putWord(uint8_t* p, uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8;
}

bool popImageOperands(Kernel& k, uint16_t& handle, uint32_t& position) {
  k.expr.auxResult1 = 0;
  return popUnsignedLong(k, position) && popCount(k, handle);
}

// Every bound of the header inside this kernel's area, in order.
bool headerFits(const Kernel& k, const ImageHeader& h) {
  const VariableState& v = k.vars;
  const uint32_t areaEnd = uint32_t{v.areaBase} + v.areaSize;
  return h.slotBytes >= 2 && h.slotBytes <= kSavedSlotBytes && h.slotBytes % 2 == 0 &&
         h.base == v.areaBase && h.base <= h.recordsEnd && h.recordsEnd <= h.heapStart &&
         h.heapStart <= h.heapEnd && h.heapEnd <= areaEnd &&
         uint32_t{h.usedBytes} == uint32_t{h.heapEnd} - h.base;
}

// The variables as they were, to put back when an image is refused.
struct SavedVariables {
  VariableState state;
  std::vector<uint8_t> slots;
  std::vector<uint8_t> area;

  explicit SavedVariables(Kernel& k)
      : state(k.vars),
        slots(dataAt(k, kSlotTableOffset), dataAt(k, kSlotTableOffset) + 2 * kVariableCount),
        area(dataAt(k, k.vars.areaBase),
             dataAt(k, k.vars.areaBase) + k.vars.heapEnd - k.vars.areaBase) {}

  void restore(Kernel& k) const {
    std::memcpy(dataAt(k, kSlotTableOffset), slots.data(), slots.size());
    if (!area.empty()) std::memcpy(dataAt(k, state.areaBase), area.data(), area.size());
    k.vars = state;
    k.vars.compacted = true;
  }
};

// Reads `count` bytes at the current position; a short read is DOS error 13.
bool readExactly(Kernel& k, uint16_t handle, uint16_t buffer, uint16_t count) {
  k.expr.auxResult1 = static_cast<uint16_t>(k.expr.auxResult1 + count);
  uint16_t got = count;
  if (!readAt(k, handle, kPositionCurrent, buffer, got)) return false;
  if (got < count) {
    k.dos.errorWord = doserr::kShortImage;
    return false;
  }
  return true;
}

bool writeCounted(Kernel& k, uint16_t handle, int32_t position, uint16_t buffer, uint16_t count) {
  k.expr.auxResult1 = static_cast<uint16_t>(k.expr.auxResult1 + count);
  return writeAt(k, handle, position, buffer, count) && k.dos.errorWord == 0;
}

}  // namespace

void opSaveVariables(Kernel& k) {
  uint16_t handle = 0;
  uint32_t position = 0;
  if (!popImageOperands(k, handle, position)) return;

  int highest = 0;
  for (int n = 0; n < kFirstTemporary; ++n)
    if (slotOf(k, static_cast<uint8_t>(n)) != 0) highest = n;
  const auto slotBytes = static_cast<uint16_t>(2 * (highest + 1));

  compactHeap(k);
  if (!shrinkGap(k, k.vars.gap())) return;
  const VariableState& v = k.vars;
  const auto used = static_cast<uint16_t>(v.heapEnd - v.areaBase);

  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kImageMagic, sizeof kImageMagic);
  putWord(&header[4], slotBytes);
  putWord(&header[6], v.areaBase);
  putWord(&header[8], v.recordsEnd);
  putWord(&header[10], v.heapStart);
  putWord(&header[12], v.heapEnd);
  putWord(&header[14], used);
  std::memcpy(dataAt(k, kHeaderBuffer), header.data(), header.size());

  // An image that does not fit (a full disk) is taken back off the file's end.
  uint32_t length = 0;
  const bool lengthKnown = handleLength(k, handle, length);
  if (writeCounted(k, handle, static_cast<int32_t>(position), kHeaderBuffer, kHeaderSize) &&
      writeCounted(k, handle, kPositionCurrent, kSlotTableOffset, slotBytes) &&
      writeCounted(k, handle, kPositionCurrent, v.areaBase, used))
    return;
  if (lengthKnown) cutBack(k, handle, length);
}

void opLoadVariables(Kernel& k) {
  uint16_t handle = 0;
  uint32_t position = 0;
  if (!popImageOperands(k, handle, position)) return;

  k.expr.auxResult1 = kHeaderSize;
  uint16_t got = kHeaderSize;
  if (!readAt(k, handle, static_cast<int32_t>(position), kHeaderBuffer, got)) return;
  if (got < kHeaderSize) {
    k.dos.errorWord = doserr::kShortImage;
    return;
  }
  const uint8_t* bytes = dataAt(k, kHeaderBuffer);
  ImageHeader h;
  h.slotBytes = wordAt(bytes + 4);
  h.base = wordAt(bytes + 6);
  h.recordsEnd = wordAt(bytes + 8);
  h.heapStart = wordAt(bytes + 10);
  h.heapEnd = wordAt(bytes + 12);
  h.usedBytes = wordAt(bytes + 14);
  if (std::memcmp(bytes, kImageMagic, sizeof kImageMagic) != 0 || !headerFits(k, h)) {
    k.dos.errorWord = doserr::kBadImage;
    return;
  }

  const SavedVariables before(k);
  std::memset(dataAt(k, kSlotTableOffset), 0, 2 * kVariableCount);
  k.vars.freeCount = 0;
  if (!readExactly(k, handle, kSlotTableOffset, h.slotBytes) ||
      !readExactly(k, handle, h.base, h.usedBytes)) {
    const uint16_t error = k.dos.errorWord;
    before.restore(k);
    k.dos.errorWord = error;
    return;
  }
  k.vars.recordsEnd = h.recordsEnd;
  k.vars.heapStart = h.heapStart;
  k.vars.heapEnd = h.heapEnd;
  k.vars.trackedAddress = 0;
  k.vars.compacted = true;
  if (!checkVariableArea(k).empty()) {
    before.restore(k);
    k.dos.errorWord = doserr::kBadImage;
    return;
  }
  removeOpenFile(k, handle);
}

}  // namespace qv
