// The kernel's configuration fields. A plain kernel holds the values below; the
// linker writes others into a copy of the kernel executable.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr size_t kCommandBufferSize = 255;  // up to 254 characters and a NUL

struct KernelConfig {
  uint16_t programAreaSize = 32768;  // bytes of the program area; upper bound of a body
  uint8_t autoRun = 0;               // first activation runs commandBuffer without a prompt
  uint8_t loadFromExe = 0;           // first activation loads the program from the own EXE
  uint8_t lockedProgram = 0;         // prompt commands are ignored
  uint32_t programOffset = 0;        // file offset of the program inside the linked EXE
  std::array<char, kCommandBufferSize> commandBuffer = {'r', ' ', ' ', ' ', ' ', ' '};

  // The DOS command line the kernel was started with: the bytes after the
  // program name, leading space included (system information selector 0).
  std::string commandTail;

  // A console run (the host's choice, not in the configuration block): no
  // banner, the default window is the whole screen without a border, what
  // the windows show goes to standard output as lines, and the process ends
  // when the program does, with exit code 1 after an untrapped error.
  bool consoleRun = false;

  // Opens, read-only, the file of a plain name beside the running executable
  // on the host (-1 when there is none); given by the host, empty for none. A
  // linked kernel looks there last for its own file.
  std::function<int(std::string_view name)> openBesideExecutable;

  // The NUL-terminated text of commandBuffer.
  std::string_view command() const;
  // Replaces commandBuffer by `line`, cut to 254 characters.
  void setCommand(std::string_view line);
};

}  // namespace qv
