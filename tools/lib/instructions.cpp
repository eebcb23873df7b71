// The instruction list written as the text form: what `qvc -S` shows, and
// what the assembler reads back into the same list.
#include "tools/lib/instructions.h"

#include "tools/lib/text_form.h"

namespace qv {

namespace {

// Turns a list of items into text, one line per item, with the directives for unusual header
// fields first. The main loop hands an operation to appendOperation, which picks the operand's
// spelling from the opcode table and may consume further items, and writes the other kinds itself.
// Because of that, the index of the next item comes back from the call rather than from a plain
// increment. Addresses share one rule everywhere: the label if there is one, otherwise the number.
void appendAddress(std::string& out, const std::string& label, int64_t number) {
  out += label.empty() ? std::to_string(number) : label;
}

// Writes items[i] and returns the index of the next item to write (after a
// table's entries).
size_t appendOperation(std::string& out, std::span<const Item> items, size_t i) {
  const Item& item = items[i++];
  const OpcodeInfo& info = kOpcodes[opcodeByte(item.op)];
  out += info.mnemonic;
  if (info.operands == OperandKind::None) return i;
  out += ' ';
  switch (info.operands) {
    case OperandKind::Byte:
    case OperandKind::Int16:
    case OperandKind::Word: out += std::to_string(item.number); break;
    case OperandKind::Real: out += formatReal(item.real()); break;
    case OperandKind::Var: out += '#' + std::to_string(item.number); break;
    case OperandKind::String:
    case OperandKind::Target: appendAddress(out, item.text, item.number); break;
    case OperandKind::Table:
      // A table takes its entries from the Address items after it, moving `i` past each one so the
      // caller does not write them again as .word lines. It stops at the count, at the end of the
      // list or at the first item of another kind: a count of 3 followed by L1, L2 and a Label
      // writes "L1, L2".
      for (int64_t n = 0; n < item.number && i < items.size(); ++n, ++i) {
        if (items[i].kind != ItemKind::Address) break;
        if (n > 0) out += ", ";
        appendAddress(out, items[i].text, items[i].number);
      }
      break;
    case OperandKind::None: break;
  }
  return i;
}

}  // namespace

std::string instructionText(std::span<const Item> items, const HeaderFields& header) {
  std::string out;
  out.reserve(items.size() * 16 + 32);
  if (!header.present) out += ".noheader\n";
  if (header.version != kProgramVersion) out += ".version " + std::to_string(header.version) + "\n";
  if (header.common > 0) out += ".common " + std::to_string(header.common) + "\n";
  for (size_t i = 0; i < items.size();) {
    const Item& item = items[i];
    if (item.kind == ItemKind::Op) {
      i = appendOperation(out, items, i);
      out += '\n';
      continue;
    }
    // Advanced before the switch because a Note leaves it by `continue`; `item` still refers to
    // the current one.
    ++i;
    switch (item.kind) {
      case ItemKind::Op: break;
      case ItemKind::PushInteger: out += "push " + std::to_string(item.number); break;
      case ItemKind::PushText: out += "push " + quoteText(item.text); break;
      case ItemKind::Label: out += item.text + ":"; break;
      case ItemKind::Bytes:
        out += ".byte ";
        for (size_t i = 0; i < item.text.size(); ++i) {
          if (i > 0) out += ", ";
          // Plain char may be signed; without the cast the byte 0xFF would be written as -1
          // instead of 255.
          out += std::to_string(static_cast<unsigned char>(item.text[i]));
        }
        break;
      case ItemKind::Address:
        out += ".word ";
        appendAddress(out, item.text, item.number);
        break;
      case ItemKind::Pool: out += ".pool"; break;
      // Continues the outer loop and so skips the newline below; a note leaves no blank line.
      case ItemKind::Note: continue;
    }
    out += '\n';
  }
  return out;
}

}  // namespace qv
