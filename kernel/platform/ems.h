// The expanded-memory manager: logical pages of 16 KB held apart from the
// 1 MB, a page frame of four physical pages at E000 whose bytes are the pages
// mapped there. Mapping writes the frame's bytes back to the page that was
// mapped and copies the new page in, so the frame always holds what the
// mapping says; a page mapped where it already is moves nothing. Only a
// page's bytes up to its last non-zero kilobyte move, and the frame is cleared
// above them where it held more, so mostly empty pages cost little.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kernel/platform/memory.h"
#include "kernel/platform/registers.h"

namespace qv {

class ExpandedMemory {
 public:
  static constexpr uint32_t kPageSize = 16384;
  static constexpr unsigned kPhysicalPages = 4;
  static constexpr uint16_t kNoPage = 0xFFFF;

  // Status codes returned in AH.
  static constexpr uint8_t kOk = 0x00;
  static constexpr uint8_t kBadHandle = 0x83;
  static constexpr uint8_t kBadFunction = 0x84;
  static constexpr uint8_t kNoHandles = 0x85;
  static constexpr uint8_t kMapSaveError = 0x86;  // a map is already saved / none saved
  static constexpr uint8_t kTooManyPages = 0x87;
  static constexpr uint8_t kNoFreePages = 0x88;
  static constexpr uint8_t kZeroPages = 0x89;
  static constexpr uint8_t kBadLogicalPage = 0x8A;
  static constexpr uint8_t kBadPhysicalPage = 0x8B;
  static constexpr uint8_t kNoSavedMap = 0x8E;
  static constexpr uint8_t kAlreadySaved = 0x8D;

  ExpandedMemory(Memory& memory, uint16_t frameSegment, uint16_t totalPages);

  // Interrupt 0x67: function in AH, status in AH on return.
  void service(Registers& r);

  uint16_t frameSegment() const { return frame_; }
  uint16_t totalPages() const { return total_; }
  uint16_t freePages() const;

  uint8_t allocate(uint16_t pages, uint16_t& handle);
  uint8_t release(uint16_t handle);
  uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle);
  uint8_t saveMap(uint16_t handle);
  uint8_t restoreMap(uint16_t handle);

 private:
  struct Mapping {
    uint16_t handle = 0;
    uint16_t logical = kNoPage;
  };
  struct Page {
    // The page is bytes[0, used) and zeros after them; the block comes with
    // the first bytes that are not all zero (untouched pages cost nothing).
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t used = 0;
  };
  struct Handle {
    std::vector<Page> pages;
    bool hasSavedMap = false;
    std::array<Mapping, kPhysicalPages> savedMap{};
  };
  // Returns how many bytes of the frame page may be non-zero.
  uint32_t writeBack(unsigned physical);
  void load(unsigned physical, Mapping m);
  // The frame lies below 1 MB as a whole, so pages move with plain copies.
  uint32_t frameAddress(unsigned physical) const {
    return Memory::linear(frame_, 0) + physical * kPageSize;
  }

  Memory& memory_;
  uint16_t frame_;
  uint16_t total_;
  std::map<uint16_t, Handle> handles_;
  std::array<Mapping, kPhysicalPages> mapped_{};
};

}  // namespace qv
