// What of the foreground program's output reaches the terminal emulator that
// keeps its screen: a parser of its own that passes, in a plain form, only
// the text, controls and sequences the emulator handles safely. The user's
// terminal still receives the program's bytes as they were written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class EmulatorFilter {
 public:
  // Limits of the emulator's parser and a bound of our own on what one
  // sequence may ask of it.
  static constexpr int kMaxParameters = 16;
  static constexpr long kMaxParameterValue = 9999;
  static constexpr int kMaxCombining = 4;  // marks kept on one character

  explicit EmulatorFilter(int columns) : columns_(columns) {}
  void setColumns(int columns) { columns_ = columns; }

  // Appends to `out` what of `bytes` the emulator is to see. A sequence or
  // a character split between two calls is handled as if whole.
  void feed(std::string_view bytes, std::string& out);

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kString, kStringEscape };

  void ground(uint8_t byte, std::string& out);
  void control(uint8_t byte, std::string& out);
  void escape(uint8_t byte, std::string& out);
  void escapeFinal(uint8_t byte, std::string& out);
  void csi(uint8_t byte, std::string& out);
  void csiFinal(uint8_t byte, std::string& out);
  void character(uint32_t codePoint, std::string& out);
  void startCsi();

  int columns_;
  State state_ = State::kGround;
  // A UTF-8 character in progress.
  uint32_t codePoint_ = 0;
  int continuations_ = 0, length_ = 0;
  // The escape or control sequence in progress.
  uint8_t intermediate_ = 0;
  int intermediates_ = 0;
  uint8_t leader_ = 0;
  bool invalid_ = false;
  long parameters_[kMaxParameters];
  char separators_[kMaxParameters];  // after each parameter: ';' or ':'
  int parameterCount_ = 0;           // those begun, kept or not
  bool inParameters_ = false;
  // The last character passed, for repeating it; 0 before any.
  uint32_t lastCharacter_ = 0;
  int combining_ = 0;  // marks passed since the last spacing character
};

}  // namespace qv
