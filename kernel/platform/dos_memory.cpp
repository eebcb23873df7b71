// The DOS memory arena: a chain of memory control blocks in the virtual PC's
// memory from kArenaStart to 640 KB. A block's control block is the paragraph
// before it: byte 0 'M' (more follow) or 'Z' (last), word 1 the owner's PSP
// (0 = free), word 3 the size in paragraphs.
#include <algorithm>

#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

// A view of a control block, not a copy: each getter reads the virtual memory again and so sees
// what an earlier set() wrote. `seg` is the control block's own paragraph; the block's usable
// memory starts at seg + 1, and its size leaves the control block out.
struct Mcb {
  Memory* memp;
  Memory& mem() const { return *memp; }
  uint16_t seg;
  uint8_t type() const { return mem().read8(seg, 0); }
  uint16_t owner() const { return mem().read16(seg, 1); }
  uint16_t size() const { return mem().read16(seg, 3); }
  void set(uint8_t type, uint16_t owner, uint16_t size) {
    mem().write8(seg, 0, type);
    mem().write16(seg, 1, owner);
    mem().write16(seg, 3, size);
  }
  bool valid() const { return type() == 'M' || type() == 'Z'; }
  bool last() const { return type() == 'Z'; }
  Mcb next() const { return {memp, static_cast<uint16_t>(seg + size() + 1)}; }
};

// Joins every free block with the free blocks that follow it.
bool coalesce(Memory& mem) {
  Mcb b{&mem, layout::kArenaStart};
  for (;;) {
    if (!b.valid()) return false;
    if (b.last()) return true;
    Mcb n = b.next();
    if (!n.valid()) return false;
    if (b.owner() == 0 && n.owner() == 0) {
      // The second control block turns into usable memory, hence the + 1: free blocks of 4 and 5
      // paragraphs become one of 10. Taking n's type carries the 'Z' over when n was last, and b
      // stays where it is so that a third free block joins too.
      b.set(n.type(), 0, static_cast<uint16_t>(b.size() + n.size() + 1));
      continue;
    }
    b = n;
  }
}

// Cuts `b` to `paragraphs`, leaving the rest as a free block after it.
void split(Mcb b, uint16_t paragraphs) {
  if (b.size() <= paragraphs) return;
  // Cutting 10 paragraphs to 4 leaves 5 free, as the new control block takes one. It must be
  // written before b changes, because it inherits b's type and is sized from b's old size.
  Mcb rest{b.memp, static_cast<uint16_t>(b.seg + paragraphs + 1)};
  rest.set(b.type(), 0, static_cast<uint16_t>(b.size() - paragraphs - 1));
  b.set('M', b.owner(), paragraphs);
}

}  // namespace

uint16_t Dos::largestFree() const {
  Memory& mem = m_.memory();
  if (!coalesce(mem)) return 0;
  uint16_t best = 0;
  for (Mcb b{&mem, layout::kArenaStart};; b = b.next()) {
    if (b.owner() == 0) best = std::max(best, b.size());
    if (b.last()) break;
  }
  return best;
}

uint16_t Dos::allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
  Memory& mem = m_.memory();
  largest = 0;
  if (!coalesce(mem)) return 0;
  for (Mcb b{&mem, layout::kArenaStart};; b = b.next()) {
    if (b.owner() == 0) {
      if (b.size() >= paragraphs && paragraphs > 0) {
        split(b, paragraphs);
        // Owner 0 would mark the block as free, so a caller that passes 0, as exec does, gets a
        // block owned by its own first paragraph.
        b.set(b.type(), owner != 0 ? owner : static_cast<uint16_t>(b.seg + 1), b.size());
        return static_cast<uint16_t>(b.seg + 1);
      }
      largest = std::max(largest, b.size());
    }
    if (b.last()) break;
  }
  return 0;
}

uint16_t Dos::release(uint16_t segment) {
  Mcb b{&m_.memory(), static_cast<uint16_t>(segment - 1)};
  if (segment <= layout::kArenaStart || !b.valid()) return kBadBlock;
  b.set(b.type(), 0, b.size());
  coalesce(m_.memory());
  return 0;
}

uint16_t Dos::resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  Memory& mem = m_.memory();
  Mcb b{&mem, static_cast<uint16_t>(segment - 1)};
  largest = 0;
  if (segment <= layout::kArenaStart || !b.valid()) return kBadBlock;
  if (!coalesce(mem)) return kMcbDestroyed;
  uint16_t original = b.size();
  // Takes in the whole free neighbour, then cuts back. With 10 paragraphs followed by 20 free ones
  // the block becomes 31: a request for 15 leaves 15 free, while one for 40 reports 31 and
  // restores the original 10.
  if (!b.last()) {
    Mcb n = b.next();
    if (n.owner() == 0) b.set(n.type(), b.owner(), static_cast<uint16_t>(b.size() + n.size() + 1));
  }
  if (b.size() < paragraphs) {
    largest = b.size();
    split(b, original);
    return kNoMemory;
  }
  split(b, paragraphs);
  return 0;
}

void Dos::releaseOwnedBy(uint16_t psp) {
  Memory& mem = m_.memory();
  // This walk tests validity itself, since coalesce runs only after it.
  for (Mcb b{&mem, layout::kArenaStart}; b.valid(); b = b.next()) {
    if (b.owner() == psp) b.set(b.type(), 0, b.size());
    if (b.last()) break;
  }
  coalesce(mem);
}

void Dos::memoryCall(Registers& r) {
  uint16_t largest = 0;
  uint16_t error = 0;
  switch (r.ah()) {
    case 0x48: {
      uint16_t seg = allocate(r.bx, psp_, largest);
      if (seg != 0) {
        r.ax = seg;
      } else {
        error = kNoMemory;
        r.bx = largest;
      }
      break;
    }
    case 0x49: error = release(r.es); break;
    case 0x4A:
      error = resize(r.es, r.bx, largest);
      // BX changes only when memory ran short; other errors leave the caller's value.
      if (error == kNoMemory) r.bx = largest;
      break;
    default: break;
  }
  r.setCarry(error != 0);
  if (error != 0) r.ax = error;
}

}  // namespace qv
