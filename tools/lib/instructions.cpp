// The instruction list written as the text form: what `qvc -S` shows, and
// what the assembler reads back into the same list.
#include "tools/lib/instructions.h"

#include "tools/lib/text_form.h"

namespace qv {

namespace {

void appendAddress(std::string& out, const std::string& label, int64_t number) {
  out += label.empty() ? std::to_string(number) : label;
}

void appendAddresses(std::string& out, const std::vector<Address>& targets) {
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) out += ", ";
    appendAddress(out, targets[i].label, targets[i].number);
  }
}

void appendOperation(std::string& out, const Item& item) {
  const OpcodeInfo& info = kOpcodes[opcodeByte(item.op)];
  out += info.mnemonic;
  if (info.operands == OperandKind::None) return;
  out += ' ';
  switch (info.operands) {
    case OperandKind::Byte:
    case OperandKind::Int16:
    case OperandKind::Word: out += std::to_string(item.number); break;
    case OperandKind::Real: out += formatReal(item.real); break;
    case OperandKind::Var: out += '#' + std::to_string(item.number); break;
    case OperandKind::String:
    case OperandKind::Target: appendAddress(out, item.text, item.number); break;
    case OperandKind::Table: appendAddresses(out, item.targets); break;
    case OperandKind::None: break;
  }
}

}  // namespace

std::string instructionText(std::span<const Item> items, const HeaderFields& header) {
  std::string out;
  out.reserve(items.size() * 16 + 32);
  if (!header.present) out += ".noheader\n";
  if (header.version != kProgramVersion) out += ".version " + std::to_string(header.version) + "\n";
  if (header.common > 0) out += ".common " + std::to_string(header.common) + "\n";
  for (const Item& item : items) {
    switch (item.kind) {
      case ItemKind::Op: appendOperation(out, item); break;
      case ItemKind::PushInteger: out += "push " + std::to_string(item.number); break;
      case ItemKind::PushText: out += "push " + quoteText(item.text); break;
      case ItemKind::Label: out += item.text + ":"; break;
      case ItemKind::Bytes:
        out += ".byte ";
        for (size_t i = 0; i < item.text.size(); ++i) {
          if (i > 0) out += ", ";
          out += std::to_string(static_cast<unsigned char>(item.text[i]));
        }
        break;
      case ItemKind::Words:
        out += ".word ";
        appendAddresses(out, item.targets);
        break;
      case ItemKind::Pool: out += ".pool"; break;
      case ItemKind::Note: continue;
    }
    out += '\n';
  }
  return out;
}

}  // namespace qv
