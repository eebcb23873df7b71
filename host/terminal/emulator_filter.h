// What of the foreground program's output reaches the terminal emulator that
// keeps its screen: a parser of its own that passes, in a plain form, only
// the text, controls and sequences the emulator handles safely. The user's
// terminal still receives the program's bytes as they were written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/screen_record.h"

namespace qv {

class EmulatorFilter {
 public:
  // Limits of the emulator's parser and a bound of our own on what one
  // sequence may ask of it.
  static constexpr int kMaxParameters = 16;
  static constexpr long kMaxParameterValue = 9999;
  static constexpr int kMaxCombining = 4;  // marks kept on one character

  // Marks of its own in what it passes, for the screen that keeps the
  // record beside the emulator: CSI kind;value z, a sequence the emulator
  // hands on as unknown. Every SGR sequence is passed as the pen in the
  // emulator's forms, followed by the number of the pen in full when that
  // changed; DEC private modes (which may switch or repaint the screen) are
  // passed between a start and an end of a change of screens.
  enum Mark : int { kMarkPen = 1, kMarkScreenChange = 2, kMarkScreenChanged = 3 };

  EmulatorFilter(int rows, int columns) : rows_(rows), columns_(columns) {}
  // After a resize, which resets the margins and saves the cursor.
  void resized(int rows, int columns);

  // Whole lines of text and SGR sequences that scroll off the screen unseen:
  // only their pens are followed; `out` gets what sets the last one.
  void skip(std::string_view lines, std::string& out);
  // Between sequences and characters.
  bool idle() const { return state_ == State::kGround && continuations_ == 0; }

  PenTable& pens() { return pens_; }
  // The pen and the output modes as of the bytes fed so far.
  const Pen& pen() const { return pen_; }
  const OutputModes& modes() const { return modes_; }
  // The next SGR sequence marks its pen again (the table was renumbered).
  void forgetMarkedPen() { markedPen_ = UINT32_MAX; }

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
  void markPen(std::string& out, bool sgr = false);  // with sgr, the emulator's SGR first
  void privateMode(uint8_t final, std::string& out);

  int rows_, columns_;
  PenTable pens_;
  Pen pen_, savedPen_;
  OutputModes modes_;
  uint32_t markedPen_ = 0;
  bool skipping_ = false;  // SGR changes only the pen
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
