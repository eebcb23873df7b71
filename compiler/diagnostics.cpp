// Compiler diagnostics: recording them, up to a limit, and rendering each with
// its place, its source line (or a window of it) and a caret.
#include "compiler/diagnostics.h"

#include <algorithm>

namespace qv::basic {

void Diagnostics::error(SourcePlace at, std::string message) {
  lastRecorded_ = !full_;
  if (full_) return;
  if (errors_ == kMostErrors) {
    message = "too many errors; stopping";
    full_ = true;
  }
  list_.push_back({at, false, std::move(message)});
  ++errors_;
}

void Diagnostics::warning(SourcePlace at, std::string message) {
  lastRecorded_ = !full_;
  if (!full_) list_.push_back({at, true, std::move(message)});
}

void Diagnostics::note(SourcePlace at, std::string message) {
  if (lastRecorded_ && !list_.empty()) list_.back().notes.push_back({at, std::move(message)});
}

void Diagnostics::keepFirst(size_t size) {
  if (size >= list_.size()) return;
  list_.resize(size);
  errors_ = static_cast<int>(
      std::count_if(list_.begin(), list_.end(), [](const Diagnostic& d) { return !d.warning; }));
  full_ = false;
}

void Diagnostics::sortByPlace() {
  auto end = full_ ? list_.end() - 1 : list_.end();
  std::stable_sort(list_.begin(), end, [](const Diagnostic& a, const Diagnostic& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
}

namespace {

constexpr size_t kWidestLine = 100;  // source shown under a diagnostic, at most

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

// The heading line, then the source line with a caret under the place.
std::string renderOne(SourcePlace at, std::string_view kind, std::string_view message,
                      std::string_view fileName, std::string_view source) {
  std::string out(fileName);
  out += ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
  out += kind;
  out += ": ";
  out += message;
  out += '\n';
  std::string_view text = sourceLine(source, at.line);
  if (text.empty()) return out;
  // The caret's offset in the line, at most just past its end.
  size_t caret = std::min(static_cast<size_t>(std::max(at.column, 1) - 1), text.size());
  size_t from = 0;
  if (text.size() > kWidestLine) {
    from = caret > kWidestLine / 2 ? caret - kWidestLine / 2 : 0;
    from = std::min(from, text.size() - kWidestLine);
  }
  std::string_view shown = text.substr(from, kWidestLine);
  const bool cutLeft = from > 0, cutRight = from + shown.size() < text.size();
  out += "  ";
  if (cutLeft) out += "...";
  out += shown;
  if (cutRight) out += "...";
  out += "\n  ";
  if (cutLeft) out += "   ";
  // The caret keeps the line's tabs so that it stands under the place.
  for (size_t i = from; i < caret; ++i) out += text[i] == '\t' ? '\t' : ' ';
  out += "^\n";
  return out;
}

}  // namespace

std::string renderDiagnostic(const Diagnostic& d, std::string_view fileName,
                             std::string_view source) {
  std::string out = renderOne(d.at, d.warning ? "warning" : "error", d.message, fileName, source);
  for (const Note& n : d.notes) out += renderOne(n.at, "note", n.message, fileName, source);
  return out;
}

}  // namespace qv::basic
