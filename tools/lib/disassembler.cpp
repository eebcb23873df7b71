/*
 * Writes a program file as assembly text, one line per instruction, literal or run of data bytes.
 * Where literals lie is known only from the instructions that refer to them, and where
 * instructions start depends on the literals, so the sweep and the collecting of references are
 * repeated until they agree. The final sweep fixes the item starts, labels are given to referenced
 * starts, and then the text is written. Layout and output must measure items alike, or bytes would
 * be lost or repeated.
 */
#include "tools/lib/disassembler.h"

#include <bit>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "kernel/core/opcode_info.h"
#include "kernel/core/program_header.h"
#include "tools/lib/text_form.h"

namespace qv {

namespace {

// One decoded instruction of the body, or nothing where the bytes do not form one.
struct Decoded {
  bool valid = false;
  size_t size = 0;
};

class Disassembler {
 public:
  explicit Disassembler(std::span<const uint8_t> body) : body_(body) {}

  // The order matters: layout() refreshes the literal items that the labels depend on, and the
  // labels must be complete before the first line is written, since operands may refer forward.
  std::string run() {
    findLiterals();
    // Labels at every item start that something refers to.
    items_ = layout();
    std::set<size_t> starts(items_.begin(), items_.end());
    for (size_t t : targets_)
      if (starts.count(t)) labelled_.insert(t);
    for (size_t s : literals_)
      if (starts.count(s) && isLiteralItem(s)) labelled_.insert(s);
    std::string out;
    for (size_t pos : items_) out += item(pos);
    return out;
  }

 private:
  uint16_t word(size_t at) const { return body_[at] | (body_[at + 1] << 8); }

  // Checks the fixed part before the table count is read, then the whole length, so an instruction
  // cut off by the end of the body counts as data.
  Decoded decode(size_t pos) const {
    uint8_t code = body_[pos];
    if (!isOpcode(code)) return {};
    const OpcodeInfo& op = kOpcodes[code];
    size_t size = 1 + operandSize(op.operands);
    if (pos + size > body_.size()) return {};
    if (op.operands == OperandKind::Table) size += 2 * body_[pos + 1];
    if (pos + size > body_.size()) return {};
    return {true, size};
  }

  bool literalFits(size_t pos) const {
    // A literal at 10 with length byte 5 ends at 10 + 1 + 5 = 16, so the body needs at least 16
    // bytes.
    return pos < body_.size() && pos + 1 + body_[pos] <= body_.size();
  }
  bool isLiteralItem(size_t pos) const { return literalItems_.count(pos) != 0; }

  // The item starts of a linear sweep that places string literals where they are referenced.
  std::vector<size_t> layout() {
    std::vector<size_t> starts;
    literalItems_.clear();
    size_t pos = 0;
    while (pos < body_.size()) {
      starts.push_back(pos);
      // A place that is also a jump target is decoded as code, not as a literal.
      if (literals_.count(pos) && !targets_.count(pos) && literalFits(pos)) {
        literalItems_.insert(pos);
        pos += 1 + body_[pos];
        continue;
      }
      Decoded d = decode(pos);
      // Both sizes are at least 1, so the sweep moves forward on any input.
      pos += d.valid ? d.size : dataRun(pos);
    }
    return starts;
  }

  // Bytes from `pos` that are written as data: up to the next place where something may start.
  size_t dataRun(size_t pos) const {
    // The byte at pos is taken unconditionally, as it already failed to decode. A run holds at
    // most 16 bytes, which also limits the width of a .byte line.
    size_t n = 1;
    while (pos + n < body_.size() && n < 16 && !literals_.count(pos + n) &&
           !targets_.count(pos + n) && !decode(pos + n).valid)
      ++n;
    return n;
  }

  // References collected from the instructions of the current layout, repeated
  // until the set of literal places no longer changes.
  void findLiterals() {
    // The first round knows no literals and may read text as code. The sets are rebuilt from
    // nothing in later rounds, so false references can vanish. The bound ends inputs that never
    // settle; the last sets are then used.
    for (int round = 0; round < 8; ++round) {
      std::set<size_t> literals, targets;
      for (size_t pos : layout()) {
        // The bytes of a literal are text, so they must not add references.
        if (isLiteralItem(pos)) continue;
        Decoded d = decode(pos);
        if (!d.valid) continue;
        const OpcodeInfo& op = kOpcodes[body_[pos]];
        if (op.operands == OperandKind::String) literals.insert(word(pos + 1));
        if (op.operands == OperandKind::Target) targets.insert(word(pos + 1));
        if (op.operands == OperandKind::Table)
          for (int i = 0; i < body_[pos + 1]; ++i) targets.insert(word(pos + 2 + 2 * i));
      }
      bool same = literals == literals_ && targets == targets_;
      literals_ = std::move(literals);
      targets_ = std::move(targets);
      if (same) break;
    }
  }

  static std::string hex16(size_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04zX", v);
    return buf;
  }

  // The prefix is worked out the same way for definition and use, so both give the same name.
  std::string label(size_t at) const { return (isLiteralItem(at) ? "S_" : "L_") + hex16(at); }

  std::string addressOperand(size_t at) const {
    // An address in the middle of an item or outside the body has no line to carry a label, so it
    // is written as a plain number and keeps its value.
    return labelled_.count(at) ? label(at) : std::to_string(at);
  }

  std::string item(size_t pos) const {
    std::string out;
    if (labelled_.count(pos)) out += label(pos) + ":\n";
    std::string line = "    ";
    // Tests the kinds in the same order as layout(), so both agree on what starts at this
    // position.
    if (isLiteralItem(pos)) {
      line += ".text " + quoteText(std::string_view(
                             reinterpret_cast<const char*>(body_.data() + pos + 1), body_[pos]));
    } else if (Decoded d = decode(pos); d.valid) {
      line += instruction(pos);
    } else {
      line += ".byte";
      size_t n = dataRun(pos);
      for (size_t i = 0; i < n; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s0x%02X", i ? ", " : " ", body_[pos + i]);
        line += buf;
      }
    }
    out += line;
    if (line.size() < 40) out.append(40 - line.size(), ' ');
    // The offset stands after ';' and is ignored when the text is assembled again.
    out += " ; " + hex16(pos) + "\n";
    return out;
  }

  std::string instruction(size_t pos) const {
    const OpcodeInfo& op = kOpcodes[body_[pos]];
    std::string s(op.mnemonic);
    switch (op.operands) {
      case OperandKind::None: break;
      case OperandKind::Byte:
      case OperandKind::Var: s += " " + std::to_string(body_[pos + 1]); break;
      case OperandKind::Int16:
        // Only the spelling differs from Word: 0xFFFF is written as -1 here and as 65535 there,
        // and the assembler turns both into the same bytes.
        s += " " + std::to_string(static_cast<int16_t>(word(pos + 1)));
        break;
      case OperandKind::Word: s += " " + std::to_string(word(pos + 1)); break;
      case OperandKind::Real: {
        uint64_t bits = 0;
        // Starts with the highest byte, since the value is stored lowest byte first.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | body_[pos + 1 + i];
        s += " " + formatReal(std::bit_cast<double>(bits));
        break;
      }
      case OperandKind::String: {
        size_t at = word(pos + 1);
        s += " " + addressOperand(at);
        break;
      }
      case OperandKind::Target: s += " " + addressOperand(word(pos + 1)); break;
      case OperandKind::Table:
        for (int i = 0; i < body_[pos + 1]; ++i)
          s += (i ? ", " : " ") + addressOperand(word(pos + 2 + 2 * i));
        break;
    }
    return s;
  }

  std::span<const uint8_t> body_;
  std::set<size_t> literals_;
  std::set<size_t> targets_;
  std::set<size_t> literalItems_;
  std::set<size_t> labelled_;
  std::vector<size_t> items_;
};

}  // namespace

std::string disassemble(std::span<const uint8_t> file) {
  std::string out;
  // A file too short for the header, with another magic, or with a body too large
  // for 16-bit addresses is written whole as a body without header.
  bool header = file.size() >= static_cast<size_t>(kProgramHeaderSize) &&
                file.size() - kProgramHeaderSize <= static_cast<size_t>(kMaxBodySize) &&
                std::string_view(reinterpret_cast<const char*>(file.data()), 4) == kProgramMagic;
  std::span<const uint8_t> body = file;
  if (header) {
    // Written only when it differs from the assembler's default, which would otherwise replace the
    // file's version.
    if (file[4] != kProgramVersion) out += ".version " + std::to_string(file[4]) + "\n";
    out += ".common " + std::to_string(file[5]) + "\n";
    body = file.subspan(kProgramHeaderSize);
  } else {
    out += "; not a compiled program file\n.noheader\n";
  }
  out += Disassembler(body).run();
  return out;
}

}  // namespace qv
