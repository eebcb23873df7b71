// The questions a program asks its terminal, found in its output while the
// kernel covers its screen, so that they are answered at once: the cursor
// position from the program's own screen, the rest (identity, version,
// colours, modes, sizes) by the user's terminal itself. Everything else of
// the output goes on as it came. The scanner keeps its state across reads: a
// sequence cut by a read waits for the rest of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TerminalQuery {
  enum class Kind {
    CursorPosition,  // answered from the program's screen
    Terminal,        // asked of the user's terminal
  };
  Kind kind;
  std::string bytes;  // the query as written
  size_t end = 0;     // where it ends in the output it was found in
  bool operator==(const TerminalQuery&) const = default;
};

// What the user's terminal said of itself (its device attributes and
// version), kept from its answers so that the same question is answered at
// once the next time.
class TerminalFacts {
 public:
  // An answer of the terminal, whatever it answers.
  void note(std::string_view answer);
  // The kept answer to `query`, or empty when there is none.
  std::string answerTo(std::string_view query) const;

 private:
  enum Fact { kPrimary, kSecondary, kTertiary, kVersion, kFacts };
  std::string answers_[kFacts];
};

class QueryScanner {
 public:
  // The queries of `out`; what is not one is appended to `rest`, except a
  // sequence cut at the end, which is kept for the next call.
  std::vector<TerminalQuery> scan(std::string_view out, std::string& rest);
  // The cut sequence kept, given up (the kernel went away before its end).
  std::string release();

 private:
  enum class State { Ground, Escape, Csi, String, StringEscape };
  State state_ = State::Ground;
  std::string held_;  // the sequence begun, from its ESC
};

}  // namespace qv
