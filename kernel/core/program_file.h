// The loaded program: the load operation, file name completion and the prompt
// commands r and l.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/core/program_header.h"

namespace qv {

struct Kernel;

inline constexpr uint16_t kProgramAreaSlack =
    612;  // bytes of the program area beyond programAreaSize

struct ProgramState {
  uint16_t endOffset = 0;  // body bytes loaded, 0 for no program
  uint8_t commonCount = 0;
  bool keepMode = false;  // a keeping chain is in progress
  // Set when a linked kernel cannot find its own program in either directory:
  // the message has been written and the kernel must leave memory.
  bool terminate = false;
};

// Reads a compiled program file into the program area. The caller has done the
// full reset. Records the DOS error code in the DOS error word.
bool loadProgram(Kernel& k, const std::string& name, bool fromOwnExe);

// Pops a file name (popText) and completes it: a final dot is dropped, a name
// without an extension gets ".$QV".
bool completeFileName(Kernel& k, std::string& name);

// Executes commandBuffer as a prompt line (or the first activation of a linked
// kernel). Ends in an error, a return without running, or RUN.
bool executePromptCommand(Kernel& k);

// First activation of a linked kernel: loads the program from the own EXE.
bool loadFromOwnExe(Kernel& k);

uint8_t programByte(const Kernel& k, uint16_t offset);

}  // namespace qv
