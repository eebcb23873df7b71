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

struct Diagnostic {
  SourcePlace at;
  bool warning = false;
  std::string message;
};

class Diagnostics {
 public:
  void error(SourcePlace at, std::string message);
  void warning(SourcePlace at, std::string message);

  const std::vector<Diagnostic>& all() const { return list_; }
  int errorCount() const { return errors_; }
  bool hasErrors() const { return errors_ > 0; }
  void sortByPlace();  // in source order; diagnostics at one place keep their order

 private:
  std::vector<Diagnostic> list_;
  int errors_ = 0;
};

// One diagnostic in full: the heading line, the source line and the caret.
std::string renderDiagnostic(const Diagnostic& d, std::string_view fileName,
                             std::string_view source);

}  // namespace qv::basic
