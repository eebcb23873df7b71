// The instruction list: a program body as typed items before its layout. The
// compiler emits it and the assembler reads the text form into it; layOut
// (layout.h) turns it into the program file, and instructionText writes it
// back as the text form.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core/opcode_info.h"
#include "kernel/core/program_header.h"

namespace qv {

enum class ItemKind : uint8_t {
  Op,           // `op` with its in-line operand, in the field its OperandKind names;
                // a Table's `number` Address items follow it
  PushInteger,  // `number` (-32768..32767) pushed in its shortest encoding
  PushText,     // stringLiteral of `text`, pooled: one copy of each text
  Label,        // `text` names this place of the body
  Bytes,        // `text` as it is, byte for byte
  Address,      // a 16-bit word: the place of label `text`, or `number` when it is empty
  Pool,         // the texts pooled so far are placed here (the rest at the end)
  Note,         // for the producer's own analyses (`number`, `site`); never laid out
};

struct Item {
  ItemKind kind = ItemKind::Op;
  Opcode op = Opcode::END;
  int line = 0;       // of the source, for the layout's errors
  uint32_t site = 0;  // a Note's
  // Byte, Int16, Word, Var operands; a Target or String address; a Real
  // operand's bits (real()); a Table's count.
  int64_t number = 0;
  std::string text;  // a Target, String or Address label; a label's name; a text; bytes
  double real() const { return std::bit_cast<double>(number); }
};

// The header fields the layout writes before the body.
struct HeaderFields {
  bool present = true;
  uint8_t version = kProgramVersion;
  uint8_t common = 0;
};

inline Item operation(Opcode op) {
  return Item{.op = op};
}
inline Item withNumber(Opcode op, int64_t number) {
  return Item{.op = op, .number = number};
}
inline Item withReal(Opcode op, double real) {
  return Item{.op = op, .number = std::bit_cast<int64_t>(real)};
}
inline Item jump(Opcode op, std::string label) {
  return Item{.op = op, .text = std::move(label)};
}
inline Item addressItem(std::string label, int64_t number = 0) {
  return Item{.kind = ItemKind::Address, .number = number, .text = std::move(label)};
}
inline Item integerPush(int64_t value) {
  return Item{.kind = ItemKind::PushInteger, .number = value};
}
inline Item textPush(std::string_view text) {
  return Item{.kind = ItemKind::PushText, .text = std::string(text)};
}
inline Item labelItem(std::string name) {
  return Item{.kind = ItemKind::Label, .text = std::move(name)};
}

// Whether an item becomes code: an instruction of one byte or more.
inline bool isInstruction(const Item& item) {
  return item.kind == ItemKind::Op || item.kind == ItemKind::PushInteger ||
         item.kind == ItemKind::PushText;
}

// The text form of `items`, one line each (notes left out), headed by the
// directives for the header fields that differ from the defaults.
std::string instructionText(std::span<const Item> items, const HeaderFields& header = {});

}  // namespace qv
