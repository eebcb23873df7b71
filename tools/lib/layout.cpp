// The layout of an instruction list: each item's bytes in order, the pooled
// texts after the code (or where a Pool item says), then every 16-bit
// address filled in from the labels.
#include "tools/lib/layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#include "tools/lib/text_form.h"

namespace qv {

// Builds the body in one pass over the items, leaving zeros in the 16-bit fields whose target is
// not yet known. Labels go into a map and their uses into a list of fixups, which resolve() fills
// in after the last item. Texts wait in a pool whose placement patches the fields that refer to
// them. Faults are collected rather than ending the work, so one run can report several, each with
// its item's line. The maps hold views into the items' own strings, so the items must outlive the
// run.
std::string LayoutError::message() const {
  switch (fault) {
    case LayoutFault::BodyTooLarge:
      return "program body is " + std::to_string(bytes) + " bytes; at most " +
             std::to_string(kMaxBodySize) + " fit the 16-bit addresses";
    case LayoutFault::LabelDefinedTwice: return "label '" + label + "' defined twice";
    case LayoutFault::UndefinedLabel: return "undefined label '" + label + "'";
    case LayoutFault::LabelBeyondBody: return "label '" + label + "' lies beyond the 64 KB body";
    case LayoutFault::TextTooLong:
      return "a string literal holds at most 255 bytes, not " + std::to_string(bytes);
  }
  return {};
}

namespace {

class Layout {
 public:
  explicit Layout(const HeaderFields& header) : header_(header) {}

  ProgramLayout run(std::span<const Item> items) {
    int lastLine = 0;
    for (const Item& item : items) {
      line_ = item.line;
      // A body that is too large is no single item's fault, so it is reported at the highest line
      // seen.
      lastLine = std::max(lastLine, item.line);
      place(item);
    }
    // The texts still pending are placed before resolve(). Labels already have their final offsets
    // by then, since the pool is only appended after them.
    placePool();
    resolve();
    if (header_.present && body_.size() > static_cast<size_t>(kMaxBodySize))
      errors_.push_back({LayoutFault::BodyTooLarge, lastLine, {}, body_.size()});
    ProgramLayout out;
    out.errors = std::move(errors_);
    if (header_.present) {
      out.program.reserve(kProgramHeaderSize + body_.size());
      out.program.assign(kProgramMagic.begin(), kProgramMagic.end());
      out.program.push_back(header_.version);
      out.program.push_back(header_.common);
    }
    out.program.insert(out.program.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  struct Fixup {
    size_t at;  // body offset of the 16-bit field
    std::string_view label;
    // Kept here because line_ has moved on to the last item by the time resolve() reports.
    int line;
  };
  struct Pooled {
    std::string_view text;
    std::vector<size_t> uses;  // body offsets of the 16-bit fields waiting for its place
    size_t at = SIZE_MAX;      // its place, once placed
  };

  void emit8(uint8_t b) { body_.push_back(b); }
  // Low byte first: 300 (0x012C) is written as 2C 01. patch() must use the same order.
  void emit16(uint16_t w) {
    body_.push_back(w & 0xFF);
    body_.push_back(w >> 8);
  }
  void emitReal(double v) {
    auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) emit8(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void emitCode(Opcode op) { emit8(opcodeByte(op)); }

  // Records the offset before emit16 moves the end of the body, then reserves two zero bytes for
  // resolve() to overwrite. Without a label the number is written directly and needs no fixup.
  void address(std::string_view label, int64_t number) {
    if (!label.empty()) fixups_.push_back({body_.size(), label, line_});
    emit16(label.empty() ? static_cast<uint16_t>(number) : 0);
  }

  void place(const Item& item) {
    switch (item.kind) {
      case ItemKind::Op: return operation(item);
      case ItemKind::PushInteger: return integer(item.number);
      case ItemKind::PushText: emitCode(Opcode::stringLiteral); return pooled(item.text);
      case ItemKind::Label:
        // emplace leaves an existing entry alone, so after a duplicate the first definition
        // remains the one that uses resolve to.
        if (!labels_.emplace(item.text, body_.size()).second)
          errors_.push_back({LayoutFault::LabelDefinedTwice, line_, item.text});
        return;
      case ItemKind::Bytes: body_.insert(body_.end(), item.text.begin(), item.text.end()); return;
      case ItemKind::Address: return address(item.text, item.number);
      case ItemKind::Pool: return placePool();
      case ItemKind::Note: return;
    }
  }

  void operation(const Item& item) {
    emitCode(item.op);
    switch (kOpcodes[opcodeByte(item.op)].operands) {
      case OperandKind::None: return;
      case OperandKind::Byte:
      case OperandKind::Var: return emit8(static_cast<uint8_t>(item.number));
      case OperandKind::Int16:
      case OperandKind::Word: return emit16(static_cast<uint16_t>(item.number));
      case OperandKind::Real: return emitReal(item.real());
      case OperandKind::String:
      case OperandKind::Target: return address(item.text, item.number);
      case OperandKind::Table:
        // Only the count byte is written here. The entries are the Address items next in the list,
        // which place() lays out in turn as consecutive 16-bit words.
        return emit8(static_cast<uint8_t>(item.number));  // the entries follow
    }
  }

  // The shortest push of an integer: a digit opcode, a byte or a word.
  void integer(int64_t value) {
    // Relies on the ten digit opcodes being consecutive from push0, so 7 becomes the single byte
    // push0 + 7.
    if (value >= 0 && value <= 9)
      return emit8(static_cast<uint8_t>(opcodeByte(Opcode::push0) + value));
    // One operand byte, read as unsigned, covers 10 to 255. Negative values therefore take the
    // word form below even when small: -1 is pushed as FF FF.
    if (value >= 10 && value <= 255) {
      emitCode(Opcode::pushByte);
      return emit8(static_cast<uint8_t>(value));
    }
    if (value < -32768 || value > 32767) {
      // Beyond 16 bits the value is pushed as a real, as the text form assembles it.
      emitCode(Opcode::pushReal);
      return emitReal(static_cast<double>(value));
    }
    emitCode(Opcode::pushInteger);
    emit16(static_cast<uint16_t>(value));
  }

  // Writes the 16-bit operand that follows a stringLiteral opcode. Equal texts share one pool
  // entry: pushing "ab" twice from offset 0 leaves fields at 1 and 4, and a pool placed at 6 holds
  // 02 'a' 'b' and puts 06 00 into both.
  void pooled(std::string_view text) {
    // Reported without returning, so the layout goes on and later faults are found too.
    if (text.size() > 255) errors_.push_back({LayoutFault::TextTooLong, line_, {}, text.size()});
    auto [it, fresh] = poolIndex_.emplace(text, pool_.size());
    if (fresh) {
      pool_.push_back({text, {}});
      pending_.push_back(it->second);
    }
    Pooled& p = pool_[it->second];
    // A text already placed by an earlier Pool item is not stored again; its known offset is
    // written at once.
    if (p.at != SIZE_MAX) {
      if (p.at > 0xFFFF) beyond(quoteText(text));
      return emit16(static_cast<uint16_t>(p.at));
    }
    p.uses.push_back(body_.size());
    emit16(0);
  }

  // Places the texts added since the last call, in order of first use, each as a length byte
  // followed by its characters. It may run several times in one layout, and with nothing pending
  // it adds no bytes.
  void placePool() {
    for (size_t index : pending_) {
      Pooled& p = pool_[index];
      p.at = body_.size();
      if (p.at > 0xFFFF && !p.uses.empty()) beyond(quoteText(p.text));
      for (size_t use : p.uses) patch(use, p.at);
      // The entry itself stays in pool_ with its place set, so later pushes of the same text find
      // it.
      p.uses.clear();
      emit8(static_cast<uint8_t>(p.text.size()));
      body_.insert(body_.end(), p.text.begin(), p.text.end());
    }
    pending_.clear();
  }

  // Runs after everything is placed, so a jump forward and a jump back are handled alike. A use
  // that cannot be resolved keeps its zero field and is reported with its own line.
  void resolve() {
    for (const Fixup& f : fixups_) {
      auto it = labels_.find(f.label);
      if (it == labels_.end()) {
        errors_.push_back({LayoutFault::UndefinedLabel, f.line, std::string(f.label)});
        continue;
      }
      if (it->second > 0xFFFF) {
        errors_.push_back({LayoutFault::LabelBeyondBody, f.line, std::string(f.label)});
        continue;
      }
      patch(f.at, it->second);
    }
  }

  // Overwrites a field that emit16 already reserved, so both bytes exist and no offset in the body
  // shifts.
  void patch(size_t at, size_t value) {
    body_[at] = value & 0xFF;
    body_[at + 1] = (value >> 8) & 0xFF;
  }
  void beyond(std::string what) {
    errors_.push_back({LayoutFault::LabelBeyondBody, line_, std::move(what)});
  }

  HeaderFields header_;
  int line_ = 0;
  std::vector<uint8_t> body_;
  std::vector<LayoutError> errors_;
  std::unordered_map<std::string_view, size_t> labels_;
  std::vector<Fixup> fixups_;
  // Maps a text to its index in pool_. Indexes are used, here and in pending_, because pool_ may
  // move its elements as it grows.
  std::unordered_map<std::string_view, size_t> poolIndex_;
  std::vector<Pooled> pool_;
  // Indexes of the pooled texts that have no place yet, in order of first use.
  std::vector<size_t> pending_;
};

}  // namespace

ProgramLayout layOut(std::span<const Item> items, const HeaderFields& header) {
  return Layout(header).run(items);
}

}  // namespace qv
