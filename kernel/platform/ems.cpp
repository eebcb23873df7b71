/*
 * Keeps expanded-memory pages outside the virtual PC's memory and copies them in and out of a
 * four-page frame inside it. A program's request enters through service, which picks an operation
 * by AH and puts its status back there. Mapping and restoring a map both go through load, which
 * first saves the outgoing page with writeBack and then brings in the new one. The handle table
 * owns the page contents, while mapped_ says which page each part of the frame stands for, so the
 * two must change together.
 */
#include "kernel/platform/ems.h"

#include <cstring>
#include <stdexcept>

namespace qv {

namespace {
constexpr uint16_t kVersion = 0x40;  // LIM 4.0
constexpr uint16_t kMaxHandles = 255;

// Must divide the page size evenly, so that the scan in extent steps down to exactly 0.
constexpr uint32_t kChunk = 1024;
constexpr uint8_t kZeros[kChunk] = {};

// The bytes of a page up to the end of its last kilobyte that is not all zero.
uint32_t extent(const uint8_t* page) {
  // Scans from the top down: a page whose last non-zero byte is at offset 1500 gives 2048.
  uint32_t n = ExpandedMemory::kPageSize;
  while (n > 0 && std::memcmp(page + n - kChunk, kZeros, kChunk) == 0) n -= kChunk;
  return n;
}
}  // namespace

ExpandedMemory::ExpandedMemory(Memory& memory, uint16_t frameSegment, uint16_t totalPages)
    : memory_(memory), frame_(frameSegment), total_(totalPages) {
  // With the frame at E000 the sum is 0xE0000 + 0x10000 = 0xF0000, which fits.
  if (Memory::linear(frameSegment, 0) + kPhysicalPages * kPageSize > Memory::kSize) {
    throw std::invalid_argument("the page frame must lie below 1 MB");
  }
  // Handle 0 belongs to the operating system and owns no pages.
  handles_[0] = Handle{};
}

uint16_t ExpandedMemory::freePages() const {
  // Summed from the handle table on each call, so allocate and release have no separate counter to
  // keep in step.
  size_t used = 0;
  for (const auto& [id, h] : handles_) used += h.pages.size();
  return static_cast<uint16_t>(total_ - used);
}

uint8_t ExpandedMemory::allocate(uint16_t pages, uint16_t& handle) {
  if (pages == 0) return kZeroPages;
  if (pages > total_) return kTooManyPages;
  if (pages > freePages()) return kNoFreePages;
  for (uint16_t id = 1; id <= kMaxHandles; ++id) {
    if (handles_.count(id) != 0) continue;
    Handle& h = handles_[id];
    h.pages.clear();
    h.pages.resize(pages);
    handle = id;
    return kOk;
  }
  return kNoHandles;
}

uint8_t ExpandedMemory::release(uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kBadHandle;
  if (it->second.hasSavedMap) return kMapSaveError;
  // Drop the mappings before the handle goes: ids are reused, and a stale mapping could make load
  // take a new owner's page for one already in the frame. Nothing is written back, as the pages
  // are about to be destroyed.
  for (Mapping& m : mapped_) {
    if (m.handle == handle && m.logical != kNoPage) m = Mapping{};
  }
  if (handle != 0) handles_.erase(it);
  return kOk;
}

uint32_t ExpandedMemory::writeBack(unsigned physical) {
  const uint8_t* frame = memory_.data() + frameAddress(physical);
  const uint32_t n = extent(frame);
  Mapping m = mapped_[physical];
  // Even with no page to save, the caller needs the extent to know how much of the frame to clear.
  if (m.logical == kNoPage) return n;
  auto it = handles_.find(m.handle);
  if (it == handles_.end()) return n;
  Page& page = it->second.pages[m.logical];
  if (n > 0) {
    if (!page.bytes) page.bytes.reset(new uint8_t[kPageSize]);
    std::memcpy(page.bytes.get(), frame, n);
  }
  page.used = n;
  return n;
}

// A physical page that already holds the page asked for is current: its bytes
// in the frame are that page's, and nothing moves.
void ExpandedMemory::load(unsigned physical, Mapping m) {
  const Mapping now = mapped_[physical];
  if (m.logical != kNoPage && now.logical == m.logical && now.handle == m.handle) return;
  // Must precede the change to mapped_, which tells writeBack where the frame's bytes belong.
  const uint32_t held = writeBack(physical);
  mapped_[physical] = m;
  if (m.logical == kNoPage) return;
  const Page& page = handles_.at(m.handle).pages[m.logical];
  uint8_t* frame = memory_.data() + frameAddress(physical);
  if (page.used > 0) std::memcpy(frame, page.bytes.get(), page.used);
  // With held 5120 and used 2048, bytes 2048 to 5119 are cleared; those above were already zero.
  if (held > page.used) std::memset(frame + page.used, 0, held - page.used);
}

// Logical page 0xFFFF unmaps the physical page (the frame keeps its bytes).
uint8_t ExpandedMemory::map(uint8_t physical, uint16_t logical, uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kBadHandle;
  if (physical >= kPhysicalPages) return kBadPhysicalPage;
  if (logical != kNoPage && logical >= it->second.pages.size()) return kBadLogicalPage;
  load(physical, Mapping{handle, logical});
  return kOk;
}

uint8_t ExpandedMemory::saveMap(uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kBadHandle;
  if (it->second.hasSavedMap) return kAlreadySaved;
  // Saves only which pages are mapped, not their bytes.
  it->second.savedMap = mapped_;
  it->second.hasSavedMap = true;
  return kOk;
}

uint8_t ExpandedMemory::restoreMap(uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kBadHandle;
  if (!it->second.hasSavedMap) return kNoSavedMap;
  auto saved = it->second.savedMap;
  it->second.hasSavedMap = false;
  for (unsigned p = 0; p < kPhysicalPages; ++p) {
    Mapping m = saved[p];
    // A page of a handle released since the save stays unmapped.
    if (m.logical != kNoPage && handles_.count(m.handle) == 0) m = Mapping{};
    load(p, m);
  }
  return kOk;
}

void ExpandedMemory::service(Registers& r) {
  uint8_t status = kOk;
  switch (r.ah()) {
    case 0x40: break;  // status
    case 0x41: r.bx = frame_; break;
    case 0x42:
      r.bx = freePages();
      r.dx = total_;
      break;
    case 0x43: {
      uint16_t handle = 0;
      status = allocate(r.bx, handle);
      // DX keeps the caller's value when allocation fails.
      if (status == kOk) r.dx = handle;
      break;
    }
    case 0x44: status = map(r.al(), r.bx, r.dx); break;
    case 0x45: status = release(r.dx); break;
    case 0x46: r.setAl(kVersion); break;
    case 0x47: status = saveMap(r.dx); break;
    case 0x48: status = restoreMap(r.dx); break;
    // Counts handle 0 too, so the result is 1 before any allocation.
    case 0x4B: r.bx = static_cast<uint16_t>(handles_.size()); break;
    case 0x4C: {
      auto it = handles_.find(r.dx);
      if (it == handles_.end()) {
        status = kBadHandle;
      } else {
        r.bx = static_cast<uint16_t>(it->second.pages.size());
      }
      break;
    }
    default: status = kBadFunction; break;
  }
  r.setAh(status);
}

}  // namespace qv
