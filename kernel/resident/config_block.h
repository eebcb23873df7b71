// The configuration block of a kernel executable: the kernel signature and the
// configuration fields, in an ELF section of their own (".qvconfig"). The
// kernel reads its configuration from it at run time; the linker finds the
// section in the file's section table and patches a copy.
//
//   offset  size  field
//   0       3     signature 'Q', 'K' (full) or 'S' (small), 6
//   3       1     autoRun
//   4       1     loadFromExe
//   5       1     lockedProgram
//   6       2     programAreaSize (16-bit little-endian)
//   8       4     programOffset   (32-bit little-endian: an ELF kernel exceeds 64 KB)
//   12      255   commandBuffer   (up to 254 characters and a NUL)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr std::string_view kConfigSectionName = ".qvconfig";

inline constexpr size_t kConfigSignature = 0;
inline constexpr size_t kConfigAutoRun = 3;
inline constexpr size_t kConfigLoadFromExe = 4;
inline constexpr size_t kConfigLockedProgram = 5;
inline constexpr size_t kConfigProgramAreaSize = 6;
inline constexpr size_t kConfigProgramOffset = 8;
inline constexpr size_t kConfigCommandBuffer = 12;
inline constexpr size_t kConfigCommandBufferSize = 255;
inline constexpr size_t kConfigBlockSize = kConfigCommandBuffer + kConfigCommandBufferSize;

inline constexpr uint8_t kSignatureFirst = 'Q';
inline constexpr uint8_t kSignatureFull = 'K';
inline constexpr uint8_t kSignatureSmall = 'S';
inline constexpr uint8_t kSignatureVersion = 6;

// A plain kernel's values.
inline constexpr uint16_t kDefaultProgramAreaSize = 32768;
inline constexpr std::string_view kDefaultCommand = "r     ";

}  // namespace qv
