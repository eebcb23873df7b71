// The code generator: the byte code's text form (docs/assembler.md), written
// line by line as the parser goes, with generated labels for jumps, and the
// program's variable numbers. The assembler of tools/lib then lays out the
// bytes, places the string pool and resolves the labels.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::basic {

inline constexpr int kProgramVariables = 220;  // 220 to 255 are the kernel's temporaries

class CodeGen {
 public:
  // One instruction or directive, as a line of the text form.
  void emit(std::string line) { lines_.push_back(std::move(line)); }
  void op(std::string_view mnemonic) { lines_.emplace_back(mnemonic); }
  void op(std::string_view mnemonic, std::string_view operand);

  void pushInteger(long value);  // -32768..32767 as an integer, else as a real
  void pushReal(double value);
  void pushText(std::string_view bytes);
  void pushVariable(int number) { op("pushVariable", "#" + std::to_string(number)); }
  void pushElement(int number) { op("pushElement", "#" + std::to_string(number)); }

  std::string newLabel();  // a fresh label for a jump target
  void label(std::string_view name) { lines_.push_back(std::string(name) + ":"); }
  void setLine(int line) { op("setLine", std::to_string(line)); }

  // Lines emitted since `mark` can be taken out and put back elsewhere
  // (argument code that a function emits in another order, or twice).
  size_t mark() const { return lines_.size(); }
  std::vector<std::string> take(size_t mark);
  void put(const std::vector<std::string>& lines);
  void insert(size_t at, const std::vector<std::string>& lines);
  std::string& last() { return lines_.back(); }
  bool empty() const { return lines_.empty(); }

  // Notes for the compiler's own checks, left out of the text (see assignment_check.h).
  void noteAssigned(int number) { lines_.push_back("@set " + std::to_string(number)); }
  void noteRead(int number, size_t site) {
    lines_.push_back("@get " + std::to_string(number) + " " + std::to_string(site));
  }
  const std::vector<std::string>& lines() const { return lines_; }

  std::string text(int commonCount) const;

 private:
  std::vector<std::string> lines_;
  int labels_ = 0;
};

// Variable numbers by name. A scalar and an array of the same name are
// different variables; so are A and A$.
class Variables {
 public:
  // The number of `key`, given one if it has none; nullopt when all 220 are taken.
  std::optional<int> number(const std::string& key);
  bool known(const std::string& key) const { return numbers_.count(key) != 0; }
  int count() const { return next_; }

 private:
  std::map<std::string, int> numbers_;
  int next_ = 0;
};

}  // namespace qv::basic
