// The console run's keys: the bytes of standard input as the keys of a PC
// keyboard. A line break (LF, CR or CR LF) is Enter; a terminal's sequences
// are its keys (cursor keys, function keys, Alt with a letter); a character
// is typed as its code page 437 key. Keys a PC keyboard cannot give, and the
// hot key, are left out.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "host/headless/key_script.h"
#include "host/terminal/terminal_keys.h"

namespace qv {

class ConsoleKeys {
 public:
  void feed(std::string_view bytes);
  // The input has ended: what was held back for a sequence counts as typed.
  void end();
  bool empty() const { return keys_.empty(); }
  // The keyboard events of the next key (make and break codes).
  std::vector<KeyEvent> next();

 private:
  void add(const std::vector<TypedKey>& typed);

  TerminalKeyDecoder decoder_;
  bool afterCr_ = false;
  std::deque<std::vector<KeyEvent>> keys_;
};

}  // namespace qv
