// Compiler diagnostics: errors and warnings with their place in the source,
// rendered as `file:line:column: error: message`, the source line and a caret.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::basic {

struct SourcePlace {
  int line = 0;    // from 1
  int column = 0;  // from 1
};

// A place that explains a diagnostic: where the block it names was opened.
struct Note {
  SourcePlace at;
  std::string message;
};

struct Diagnostic {
  SourcePlace at;
  bool warning = false;
  std::string message;
  std::vector<Note> notes;
};

// The errors of one compilation. After kMostErrors errors the next one is
// recorded as "too many errors; stopping" and the list is full: nothing more
// is recorded, and the compiler stops reading.
class Diagnostics {
 public:
  static constexpr int kMostErrors = 100;

  void error(SourcePlace at, std::string message);
  void warning(SourcePlace at, std::string message);
  // A note to the diagnostic recorded last (none when it was not recorded).
  void note(SourcePlace at, std::string message);

  const std::vector<Diagnostic>& all() const { return list_; }
  // Forgets the diagnostics after the first `size` (a reading taken back).
  void keepFirst(size_t size);
  int errorCount() const { return errors_; }
  bool hasErrors() const { return errors_ > 0; }
  bool full() const { return full_; }
  // In source order; diagnostics at one place keep their order, and the note
  // that the list is full stays last.
  void sortByPlace();

 private:
  std::vector<Diagnostic> list_;
  int errors_ = 0;
  bool full_ = false;
  bool lastRecorded_ = false;
};

// One diagnostic in full: the heading line, the source line and the caret,
// then each of its notes in the same form. A long source line is cut to a
// window around the caret, with "..." where text is left out.
std::string renderDiagnostic(const Diagnostic& d, std::string_view fileName,
                             std::string_view source);

}  // namespace qv::basic
