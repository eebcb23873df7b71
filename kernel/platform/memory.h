// The 1 MB real-mode memory of the virtual PC, addressed as segment:offset.
// Linear addresses wrap at 1 MB as on an 8086. Everything the guest can see
// (BIOS data area, display memory, the kernel's data segment) lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace qv {

// The little-endian 16-bit word at p: two bytes of the guest's memory, or of
// anything laid out as it is.
inline uint16_t wordAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool operator==(const FarPtr&) const = default;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;

  // calloc: the zeroed megabyte comes straight from the system, and pages the
  // run never touches cost nothing at start-up.
  Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }

  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kSize - 1);
  }
  static constexpr uint32_t linear(FarPtr p) { return linear(p.segment, p.offset); }

  uint8_t read8(uint32_t at) const { return bytes_[at & (kSize - 1)]; }
  void write8(uint32_t at, uint8_t v) { bytes_[at & (kSize - 1)] = v; }
  uint16_t read16(uint32_t at) const { return read8(at) | (read8(at + 1) << 8); }
  void write16(uint32_t at, uint16_t v) {
    write8(at, v & 0xFF);
    write8(at + 1, v >> 8);
  }
  uint32_t read32(uint32_t at) const { return read16(at) | (uint32_t{read16(at + 2)} << 16); }
  void write32(uint32_t at, uint32_t v) {
    write16(at, v & 0xFFFF);
    write16(at + 2, v >> 16);
  }

  uint8_t read8(uint16_t seg, uint16_t off) const { return read8(linear(seg, off)); }
  void write8(uint16_t seg, uint16_t off, uint8_t v) { write8(linear(seg, off), v); }
  // Word access within a segment: the offset wraps at 64 KB, as the CPU's does.
  uint16_t read16(uint16_t seg, uint16_t off) const {
    return read8(seg, off) | (read8(seg, static_cast<uint16_t>(off + 1)) << 8);
  }
  void write16(uint16_t seg, uint16_t off, uint16_t v) {
    write8(seg, off, v & 0xFF);
    write8(seg, static_cast<uint16_t>(off + 1), v >> 8);
  }

  // Byte-wise copies that wrap at 1 MB.
  // (One block move, overlap allowed, when the range does not wrap, as nearly
  // every one does.)
  void copyIn(uint32_t at, const void* src, size_t n) {
    if (n == 0) return;
    const auto* s = static_cast<const uint8_t*>(src);
    if (inside(at, n)) {
      std::memmove(bytes_.get() + at, s, n);
      return;
    }
    for (size_t i = 0; i < n; ++i) write8(static_cast<uint32_t>(at + i), s[i]);
  }
  void copyOut(uint32_t at, void* dst, size_t n) const {
    if (n == 0) return;
    auto* d = static_cast<uint8_t*>(dst);
    if (inside(at, n)) {
      std::memmove(d, bytes_.get() + at, n);
      return;
    }
    for (size_t i = 0; i < n; ++i) d[i] = read8(static_cast<uint32_t>(at + i));
  }
  // Moves n bytes from `from` to `to`: one block move, overlap allowed, when
  // neither range wraps at 1 MB; byte by byte upwards otherwise.
  void move(uint32_t to, uint32_t from, size_t n) {
    if (inside(to, n) && inside(from, n)) {
      std::memmove(bytes_.get() + to, bytes_.get() + from, n);
      return;
    }
    for (size_t i = 0; i < n; ++i)
      write8(static_cast<uint32_t>(to + i), read8(static_cast<uint32_t>(from + i)));
  }
  void fill(uint32_t at, uint8_t v, size_t n) {
    if (inside(at, n)) {
      std::memset(bytes_.get() + at, v, n);
      return;
    }
    for (size_t i = 0; i < n; ++i) write8(static_cast<uint32_t>(at + i), v);
  }
  // An ASCIIZ string of at most `max` bytes.
  std::string readAsciiz(uint32_t at, size_t max = 128) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
      uint8_t c = read8(static_cast<uint32_t>(at + i));
      if (c == 0) break;
      s.push_back(static_cast<char>(c));
    }
    return s;
  }

  // A range that needs no wrap; an empty one needs no move at all (and may
  // come with a null pointer).
  static constexpr bool inside(uint32_t at, size_t n) {
    return n > 0 && at < kSize && n <= kSize - at;
  }

  // The whole array, for the machine-code emulator's page mapping and bulk moves
  // that stay below 1 MB.
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace qv
