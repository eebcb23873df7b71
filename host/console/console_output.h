// The console run's standard output: the kernel's stream (code page 437
// glyphs with carriage return, line feed and backspace as controls, a glyph
// of a control's code after a 00; kernel/screen/console_stream.h) as UTF-8
// text whose lines end with a line feed.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class ConsoleOutput {
 public:
  // The text of `bytes`; a carriage return is held back until the next byte
  // says whether it ends a line.
  std::string feed(std::string_view bytes);
  // What is held back, at the end of the run.
  std::string finish();

 private:
  bool pendingCr_ = false;
  bool escape_ = false;
};

}  // namespace qv
