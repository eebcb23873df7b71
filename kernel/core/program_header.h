// The header of a compiled program file, shared by the kernels, the linker and the tools.
//
//   offset 0  4 bytes  magic "qVrt"
//   offset 4  1 byte   format version, 6
//   offset 5  1 byte   common count (variables kept by the keeping chain)
//   offset 6  ...      program body, to the end of the file
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr std::string_view kProgramMagic = "qVrt";
inline constexpr uint8_t kProgramVersion = 6;
inline constexpr int kProgramHeaderSize = 6;
inline constexpr int kMaxBodySize = 65535;  // body addresses are 16-bit

}  // namespace qv
