// Finding a named section of an ELF file: how the linker locates the
// configuration block of a kernel executable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

struct SectionPlace {
  uint64_t offset = 0;  // file offset of the section's bytes
  uint64_t size = 0;
};

// The section called `name` in the ELF image `file` (32- or 64-bit, little-endian),
// or nothing when `file` is not such an image or has no such section with its
// bytes inside the file.
std::optional<SectionPlace> findSection(std::span<const uint8_t> file, std::string_view name);

}  // namespace qv
