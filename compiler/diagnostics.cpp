/*
 * Collects errors and warnings in one list in the order they are reported, and turns a single
 * entry into text for the terminal. Errors are counted as they are added, so a list holding just
 * warnings does not fail the compile. Rendering cuts the source line out of the text again, so it
 * needs the same source that was tokenized.
 */
#include "compiler/diagnostics.h"

#include <algorithm>

namespace qv::basic {

void Diagnostics::error(SourcePlace at, std::string message) {
  list_.push_back({at, false, std::move(message)});
  ++errors_;
}

void Diagnostics::warning(SourcePlace at, std::string message) {
  list_.push_back({at, true, std::move(message)});
}

void Diagnostics::sortByPlace() {
  std::stable_sort(list_.begin(), list_.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
}

namespace {

// Walks newline by newline and returns an empty view when the source has fewer lines, in which
// case renderDiagnostic stops after the heading.
std::string_view sourceLine(std::string_view source, int line) {
  size_t pos = 0;
  for (int n = 1; n < line; ++n) {
    size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) return {};
    pos = end + 1;
  }
  size_t end = source.find('\n', pos);
  std::string_view text = source.substr(pos, end == std::string_view::npos ? end : end - pos);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string renderDiagnostic(const Diagnostic& d, std::string_view fileName,
                             std::string_view source) {
  std::string out(fileName);
  out += ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": ";
  out += d.warning ? "warning: " : "error: ";
  out += d.message;
  out += '\n';
  std::string_view text = sourceLine(source, d.at.line);
  if (text.empty()) return out;
  out += "  ";
  out += text;
  out += "\n  ";
  // The caret keeps the line's tabs so that it stands under the place.
  for (int i = 1; i < d.at.column && static_cast<size_t>(i) <= text.size(); ++i)
    out += text[i - 1] == '\t' ? '\t' : ' ';
  out += "^\n";
  return out;
}

}  // namespace qv::basic
