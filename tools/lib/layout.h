// The layout: an instruction list (instructions.h) to the bytes of a program
// file. The byte encoding of every operand, the string pool and the labels
// live here once, for the assembler and the compiler alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/lib/instructions.h"

namespace qv {

enum class LayoutFault : uint8_t {
  BodyTooLarge,       // more than the 16-bit addresses reach (`bytes`)
  LabelDefinedTwice,  // `label`
  UndefinedLabel,     // `label`
  LabelBeyondBody,    // `label` lies past the 64 KB an address reaches
  TextTooLong,        // a text longer than its length byte holds (`bytes`)
};

struct LayoutError {
  LayoutFault fault;
  int line = 0;  // the item's
  std::string label;
  size_t bytes = 0;
  std::string message() const;
};

struct ProgramLayout {
  std::vector<uint8_t> program;  // header (when present) and body
  std::vector<LayoutError> errors;
  bool ok() const { return errors.empty(); }
};

ProgramLayout layOut(std::span<const Item> items, const HeaderFields& header = {});

}  // namespace qv
