// The disassembler: a compiled program file to the assembler's text form.
// Any input gives text that assembles back to the same bytes: what does not
// decode as instructions or string literals is written as data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

std::string disassemble(std::span<const uint8_t> file);

}  // namespace qv
