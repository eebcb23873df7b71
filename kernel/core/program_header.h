// The header of a compiled program file, shared by the kernels, the linker and the tools.
//
//   offset 0  4 bytes  magic "qVrt"
//   offset 4  1 byte   format version, 6
//   offset 5  1 byte   common count (variables kept by the keeping chain)
//   offset 6  ...      program body, to the end of the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr std::string_view kProgramMagic = "qVrt";
inline constexpr uint8_t kProgramVersion = 6;
inline constexpr int kProgramHeaderSize = 6;
inline constexpr int kMaxBodySize = 65535;  // body addresses are 16-bit

enum class ProgramHeaderCheck { Valid, NotAProgram, OtherVersion };

// What the loader makes of a file whose first `size` bytes are at `bytes`:
// a program needs its whole header, the magic and this format version.
constexpr ProgramHeaderCheck checkProgramHeader(const uint8_t* bytes, size_t size) {
  if (size < kProgramHeaderSize) return ProgramHeaderCheck::NotAProgram;
  for (size_t i = 0; i < kProgramMagic.size(); ++i)
    if (bytes[i] != static_cast<uint8_t>(kProgramMagic[i])) return ProgramHeaderCheck::NotAProgram;
  return bytes[4] == kProgramVersion ? ProgramHeaderCheck::Valid : ProgramHeaderCheck::OtherVersion;
}

}  // namespace qv
