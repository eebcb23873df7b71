// The assembler: the text form read into an instruction list, which the
// layout turns into the program file.
#include "tools/lib/assembler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "kernel/core/opcode_info.h"
#include "kernel/core/program_header.h"
#include "tools/lib/layout.h"
#include "tools/lib/text_form.h"

namespace qv {

namespace {

// Directives, mnemonics, labels and variable names all go through here, which makes them
// case-insensitive. The cast matters because tolower is undefined for a negative char.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}
bool isIdentifier(std::string_view s) {
  if (s.empty() || !isIdentStart(s[0])) return false;
  for (char c : s)
    if (!isIdentChar(c)) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The line without its comment: ';' outside quotes and character literals.
std::string_view stripComment(std::string_view line) {
  bool inText = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inText) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '\'' && i + 2 < line.size() && line[i + 2] == '\'') {
      // A character literal is exactly one character between two quotes, so ';' and '"' written
      // that way neither start a comment nor open a text. In "push ';' ; note" the cut falls at
      // the second semicolon.
      i += 2;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Splits on `sep` outside quotes; `sep` ' ' splits on any white space.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  bool inText = false;
  auto isSep = [&](char c) {
    return sep == ' ' ? std::isspace(static_cast<unsigned char>(c)) != 0 : c == sep;
  };
  // The index runs one past the last character, so that the end of the input closes the final part
  // just as a separator does.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && inText) {
      if (s[i] == '\\')
        ++i;
      else if (s[i] == '"')
        inText = false;
      continue;
    }
    if (i < s.size() && s[i] == '"') {
      inText = true;
      continue;
    }
    if (i < s.size() && s[i] == '\'' && i + 2 < s.size() && s[i + 2] == '\'') {
      i += 2;
      continue;
    }
    if (i == s.size() || isSep(s[i])) {
      std::string_view part = trim(s.substr(start, i - start));
      // Between commas an empty part is kept, so "1,,2" gives three parts and the caller can
      // report the gap. A run of white space gives no empty parts.
      if (!part.empty() || sep != ' ') parts.push_back(part);
      start = i + 1;
    }
  }
  // A blank operand field would otherwise count as one empty argument, and instructions without
  // operands would be refused.
  if (parts.size() == 1 && parts[0].empty()) parts.clear();
  return parts;
}

// An open FOR: the generated labels of its body and its exit, and the line to blame if no NEXT
// closes it.
struct Loop {
  std::string body;
  std::string exit;
  int line;
};

// Reads the text line by line into an instruction list, with the errors of
// each line; the layout then makes the bytes and finds the rest.
class Assembler {
 public:
  Assembler(std::string_view source, std::string_view file) : source_(source), file_(file) {}

  AsmOutput run() {
    size_t pos = 0;
    // A source that ends in a newline yields one more, empty line: "END\n" leaves line_ at 2.
    while (pos <= source_.size()) {
      size_t end = source_.find('\n', pos);
      if (end == std::string_view::npos) end = source_.size();
      ++line_;
      std::string_view text = source_.substr(pos, end - pos);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      assembleLine(text);
      pos = end + 1;
    }
    for (const Loop& loop : loops_) error(loop.line, "FOR without NEXT");
    // The layout runs even after errors, so that undefined and duplicate labels are reported in
    // the same pass.
    ProgramLayout layout = layOut(items_, header_);
    // An oversized body is no single line's error, so it is reported at the last line read.
    for (const LayoutError& e : layout.errors)
      error(e.fault == LayoutFault::BodyTooLarge ? line_ : e.line, e.message());
    // The sort must be stable. An unclosed FOR also leaves its exit label undefined, on the same
    // line, and "FOR without NEXT" has to stay ahead of that layout error.
    std::stable_sort(
        errors_.begin(), errors_.end(),
        [](const AsmDiagnostic& a, const AsmDiagnostic& b) { return a.line < b.line; });
    AsmOutput out;
    out.errors = std::move(errors_);
    // The bytes are handed over whether or not there were errors, so a caller must look at the
    // errors first.
    out.program = std::move(layout.program);
    return out;
  }

 private:
  void error(int line, std::string message) {
    errors_.push_back({std::string(file_), line, std::move(message)});
  }
  void error(std::string message) { error(line_, std::move(message)); }

  // Stamps the current line on the item, which is how a layout error finds its way back to the
  // source.
  void add(Item item) {
    item.line = line_;
    items_.push_back(std::move(item));
  }
  void addOp(Opcode op) { add(operation(op)); }
  // Jumps to generated labels use the name as it is, while this lowers it, so the kinds given to
  // newLabel must be in lower case.
  void defineLabel(std::string_view name) { add(labelItem(lower(name))); }

  // Generated labels start with '%', which no label of the source can.
  std::string newLabel(const char* kind) {
    std::string label(1, '%');
    label += kind;
    label += std::to_string(generated_++);
    return label;
  }

  void assembleLine(std::string_view raw) {
    std::string_view text = trim(stripComment(raw));
    // Leading labels: "name:".
    while (true) {
      // Several labels may stand before one instruction and share its address. The colon must
      // follow the name directly, and a name starting with a digit is not taken as a label.
      size_t i = 0;
      while (i < text.size() && isIdentChar(text[i])) ++i;
      if (i > 0 && i < text.size() && text[i] == ':' && isIdentStart(text[0])) {
        defineLabel(text.substr(0, i));
        text = trim(text.substr(i + 1));
      } else {
        break;
      }
    }
    if (text.empty()) return;
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
    std::string word = lower(text.substr(0, space));
    std::string_view rest = trim(text.substr(space));
    // The text is trimmed and not empty here, so the word has a first character. Directives, push
    // and FOR are handled before the mnemonic table is asked.
    if (word[0] == '.') return directive(word, rest);
    if (word == "push") return pushPseudo(rest);
    if (word == "for") return forPseudo(rest);
    auto code = findMnemonic(word);
    if (!code) return error("unknown mnemonic '" + std::string(text.substr(0, space)) + "'");
    instruction(static_cast<Opcode>(*code), rest);
  }

  void directive(const std::string& word, std::string_view rest) {
    auto args = split(rest, ',');
    if (word == ".common" || word == ".version") {
      auto v = args.size() == 1 ? parseInteger(args[0]) : std::nullopt;
      if (!v || *v < 0 || *v > 255) return error(word + " takes one number from 0 to 255");
      (word == ".common" ? header_.common : header_.version) = static_cast<uint8_t>(*v);
    } else if (word == ".noheader") {
      // The header fields are read only after the last line, so the header directives may stand
      // anywhere, and a repeated one overrides the earlier value.
      header_.present = false;
    } else if (word == ".var") {
      auto parts = split(rest, ' ');
      if (parts.size() != 2 || !isIdentifier(parts[0]))
        return error(".var takes a name and a number");
      auto v = parseInteger(parts[1]);
      if (!v || *v < 0 || *v > 255) return error("variable numbers run from 0 to 255");
      // A name is known only from this line on, and declaring it again changes its number for the
      // lines that follow.
      variables_[lower(parts[0])] = static_cast<uint8_t>(*v);
    } else if (word == ".text") {
      std::string text;
      if (!quoted(rest, text)) return;
      if (text.size() > 255) return error("a string literal holds at most 255 bytes");
      // The length goes in front as a single byte, hence the limit of 255: "hi" becomes 2, 'h',
      // 'i'. These bytes stay where they are written, unlike a text given to push.
      add(Item{.kind = ItemKind::Bytes, .text = static_cast<char>(text.size()) + text});
    } else if (word == ".byte") {
      Item bytes{.kind = ItemKind::Bytes};
      for (auto a : args) {
        auto v = parseInteger(a);
        // Signed and unsigned spellings are both accepted, so -1 and 255 give the same byte.
        if (!v || *v < -128 || *v > 255) {
          error("bad byte '" + std::string(a) + "'");
          break;
        }
        bytes.text.push_back(static_cast<char>(*v));
      }
      add(std::move(bytes));
    } else if (word == ".word") {
      for (auto a : args)
        if (auto target = address(a)) add(std::move(*target));
    } else if (word == ".pool") {
      add(Item{.kind = ItemKind::Pool});
    } else {
      error("unknown directive '" + word + "'");
    }
  }

  bool quoted(std::string_view arg, std::string& out) {
    size_t used = 0;
    std::string why;
    auto text = unquoteText(arg, used, why);
    if (!text) {
      error(why);
      return false;
    }
    // The quoted text must fill the whole argument, so anything after its closing quote is an
    // error.
    if (used != arg.size()) {
      error("unexpected characters after the text");
      return false;
    }
    out = *text;
    return true;
  }

  // A 16-bit address: a label (resolved by the layout) or a number.
  std::optional<Item> address(std::string_view arg) {
    if (auto v = parseInteger(arg)) {
      if (*v < -32768 || *v > 65535) {
        error("address out of range: " + std::string(arg));
        return std::nullopt;
      }
      // An empty label marks a plain number. Negative ones wrap to 16 bits, so -1 becomes 0xFFFF.
      return addressItem({}, static_cast<uint16_t>(*v));
    }
    if (!isIdentifier(arg)) {
      error("expected a label or a number, got '" + std::string(arg) + "'");
      return std::nullopt;
    }
    return addressItem(lower(arg));
  }

  std::optional<uint8_t> variable(std::string_view arg) {
    std::string_view digits = arg;
    if (!digits.empty() && digits[0] == '#') digits.remove_prefix(1);
    if (auto v = parseInteger(digits)) {
      if (*v < 0 || *v > 255) {
        error("variable numbers run from 0 to 255");
        return std::nullopt;
      }
      return static_cast<uint8_t>(*v);
    }
    // The lookup uses the argument with any '#' still on it, so '#' works only before a number:
    // declared names cannot contain it.
    auto it = variables_.find(lower(arg));
    if (it == variables_.end()) {
      error("unknown variable '" + std::string(arg) + "' (declare it with .var)");
      return std::nullopt;
    }
    return it->second;
  }

  void addJump(Opcode op, std::string_view arg) {
    auto target = address(arg);
    if (!target) return;
    add(Item{.op = op, .number = target->number, .text = std::move(target->text)});
  }

  void instruction(Opcode code, std::string_view rest) {
    // The table is indexed by the opcode's byte, so its entries must stay in code order without
    // gaps.
    const OpcodeInfo& op = kOpcodes[opcodeByte(code)];
    auto args = split(rest, ',');
    if (op.operands == OperandKind::None) {
      if (!args.empty()) return error(std::string(op.mnemonic) + " takes no operand");
      return addOp(code);
    }
    if (op.operands == OperandKind::Table) {
      if (args.size() > 255) return error("a jump table holds at most 255 targets");
      add(withNumber(code, static_cast<int64_t>(args.size())));
      for (auto a : args) {
        auto target = address(a);
        // The count has already been added, so a bad target still fills its place and the table
        // keeps as many entries as it announces.
        add(target ? std::move(*target) : addressItem({}));
      }
      return;
    }
    // Without an operand these two take their address from the open FOR loops. This has to come
    // before the check for exactly one operand; with an address they are assembled like other
    // jumps.
    if (args.empty() && code == Opcode::NEXT) return nextPseudo();
    if (args.empty() && code == Opcode::EXIT_FOR) return exitForPseudo();
    if (args.size() != 1) return error(std::string(op.mnemonic) + " takes one operand");
    std::string_view a = args[0];
    switch (op.operands) {
      case OperandKind::Byte: {
        auto v = parseInteger(a);
        if (!v || *v < 0 || *v > 255) return error("expected a byte from 0 to 255");
        return add(withNumber(code, *v));
      }
      case OperandKind::Int16:
      case OperandKind::Word: {
        auto v = parseInteger(a);
        // Both signed and unsigned 16-bit numbers are accepted here, whereas value() pushes
        // anything above 32767 as a real.
        if (!v || *v < -32768 || *v > 65535) return error("expected a 16-bit number");
        return add(withNumber(code, *v));
      }
      case OperandKind::Real: {
        auto v = parseReal(a);
        if (!v) return error("expected a real number");
        return add(withReal(code, *v));
      }
      case OperandKind::Var: {
        auto v = variable(a);
        if (!v) return;
        return add(withNumber(code, *v));
      }
      case OperandKind::String:
        if (!a.empty() && a[0] == '"') return pooledString(a);
        return addJump(code, a);
      case OperandKind::Target: return addJump(code, a);
      case OperandKind::None:
      case OperandKind::Table: break;
    }
  }

  // stringLiteral "text": the text goes to the pool, one copy of each.
  void pooledString(std::string_view arg) {
    std::string text;
    if (!quoted(arg, text)) return;
    if (text.size() > 255) return error("a string literal holds at most 255 bytes");
    add(textPush(text));
  }

  // An operand of push and FOR: a number (the shortest encoding), a quoted
  // text (a pooled literal) or a variable (a reference to it).
  void value(std::string_view a) {
    if (a.empty()) return error("missing value");
    if (a[0] == '"') return pooledString(a);
    // The integer push is signed, so 32767 is taken here while 32768 falls through to the real
    // push below. A character literal counts as an integer: 'A' pushes 65.
    if (auto i = parseInteger(a); i && *i >= -32768 && *i <= 32767) return add(integerPush(*i));
    if (auto r = parseReal(a)) return add(withReal(Opcode::pushReal, *r));
    // A bare 7 was already taken as a number above, so a variable given by number needs the form
    // #7.
    if (isIdentifier(a) || a[0] == '#') {
      auto v = variable(a);
      if (!v) return;
      return add(withNumber(Opcode::pushVariable, *v));
    }
    error("expected a number, a quoted text or a variable, got '" + std::string(a) + "'");
  }

  void pushPseudo(std::string_view rest) {
    auto args = split(rest, ',');
    if (args.empty()) return error("push takes one or more values");
    for (auto a : args) value(a);
  }

  // FOR v = init TO limit [STEP step]
  void forPseudo(std::string_view rest) {
    auto words = split(rest, ' ');
    // Allow "I=1" written without spaces around '='.
    std::vector<std::string> tokens;
    for (auto w : words) {
      std::string s(w);
      size_t eq = s.find('=');
      // Only the first '=' of a word splits it: "I=1" becomes "I", "=", "1". A lone "=" and a
      // quoted text stay whole.
      if (eq != std::string::npos && s[0] != '"' && s.size() > 1) {
        if (eq > 0) tokens.push_back(s.substr(0, eq));
        tokens.push_back("=");
        if (eq + 1 < s.size()) tokens.push_back(s.substr(eq + 1));
      } else {
        tokens.push_back(s);
      }
    }
    bool hasStep = tokens.size() == 7;
    if ((tokens.size() != 5 && !hasStep) || tokens[1] != "=" || lower(tokens[3]) != "to" ||
        (hasStep && lower(tokens[5]) != "step"))
      return error("expected FOR variable = initial TO limit [STEP step]");
    auto var = variable(tokens[0]);
    // A rejected FOR opens no loop, so its NEXT is then reported too, unless an outer loop is open
    // to take it.
    if (!var) return;
    Loop loop{newLabel("body"), newLabel("exit"), line_};
    add(withNumber(Opcode::pushVariable, *var));
    addOp(Opcode::FOR_VARIABLE);
    value(tokens[2]);
    addOp(Opcode::assign);
    value(tokens[4]);
    addOp(Opcode::FOR_LIMIT);
    value(hasStep ? tokens[6] : "1");
    add(jump(Opcode::FOR_STEP, loop.exit));
    // The body label comes after the set-up, so NEXT does not go through the initial value, limit
    // and step again.
    defineLabel(loop.body);
    loops_.push_back(loop);
  }

  void nextPseudo() {
    if (loops_.empty()) return error("NEXT without FOR (give NEXT its body address)");
    Loop loop = loops_.back();
    loops_.pop_back();
    // The exit label must directly follow NEXT. EXIT_FOR identifies its loop by the word just
    // before its target, which is this operand, so nothing may be added between the two lines.
    add(jump(Opcode::NEXT, loop.body));
    defineLabel(loop.exit);
  }

  void exitForPseudo() {
    if (loops_.empty()) return error("EXIT_FOR outside a FOR loop (give it the exit address)");
    // Leaves the innermost loop, which stays on the stack because its NEXT is still to come.
    add(jump(Opcode::EXIT_FOR, loops_.back().exit));
  }

  // Both views point into the caller's text, which must outlive this object; assemble() uses it
  // within a single expression.
  std::string_view source_;
  std::string_view file_;
  int line_ = 0;
  std::vector<Item> items_;
  std::vector<AsmDiagnostic> errors_;
  std::map<std::string, uint8_t> variables_;
  std::vector<Loop> loops_;
  HeaderFields header_;
  int generated_ = 0;
};

}  // namespace

AsmOutput assemble(std::string_view source, std::string_view fileName) {
  return Assembler(source, fileName).run();
}

}  // namespace qv
