// Finding a program's queries in its output: which control sequences ask the
// terminal something, and which of them the program's own screen answers.
#include "host/terminal/terminal_queries.h"

#include <optional>

namespace qv {

namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kMaxHeld = 4096;  // longer is no query: passed on as it is

using Kind = TerminalQuery::Kind;

// What a complete CSI sequence (ESC [ ... final) asks, if anything.
std::optional<Kind> csiQuery(std::string_view s) {
  std::string_view body = s.substr(2, s.size() - 3);
  const char final = s.back();
  size_t p = 0;
  while (p < body.size() && body[p] >= 0x30 && body[p] <= 0x3F) ++p;
  std::string_view params = body.substr(0, p), between = body.substr(p);
  if (final == 'n' && between.empty()) {
    if (params == "6") return Kind::CursorPosition;
    if (params == "5") return Kind::Terminal;  // device status
    return std::nullopt;
  }
  if (final == 'c' && between.empty())  // device attributes: primary, secondary, tertiary
    for (std::string_view a : {"", "0", ">", ">0", "=", "=0"})
      if (params == a) return Kind::Terminal;
  if (final == 'q' && between.empty() && (params == ">" || params == ">0"))
    return Kind::Terminal;                                    // version
  if (final == 'p' && between == "$") return Kind::Terminal;  // a mode's state
  if (final == 't' && between.empty()) {
    // Window reports: state, position, sizes, titles.
    std::string_view first = params.substr(0, params.find(';'));
    for (std::string_view r : {"11", "13", "14", "15", "16", "18", "19", "20", "21"})
      if (first == r) return Kind::Terminal;
  }
  return std::nullopt;
}

// What a complete control string (OSC or DCS, with its terminator) asks.
std::optional<Kind> stringQuery(std::string_view s) {
  const size_t close = s.back() == '\a' ? 1 : 2;
  std::string_view body = s.substr(2, s.size() - 2 - close);
  if (s[1] == ']') {
    // A colour (or other setting) asked for with "?" in place of its value.
    if (body.size() >= 2 && body.back() == '?' && body.find(';') != std::string_view::npos)
      return Kind::Terminal;
    return std::nullopt;
  }
  if (body.starts_with("$q") || body.starts_with("+q")) return Kind::Terminal;  // settings
  return std::nullopt;
}

}  // namespace

void TerminalFacts::note(std::string_view a) {
  if (a.starts_with("\x1b[?") && a.ends_with('c')) answers_[kPrimary] = a;
  if (a.starts_with("\x1b[>") && a.ends_with('c')) answers_[kSecondary] = a;
  if (a.starts_with("\x1bP!|")) answers_[kTertiary] = a;
  if (a.starts_with("\x1bP>|")) answers_[kVersion] = a;
}

std::string TerminalFacts::answerTo(std::string_view q) const {
  if (q == "\x1b[c" || q == "\x1b[0c") return answers_[kPrimary];
  if (q == "\x1b[>c" || q == "\x1b[>0c") return answers_[kSecondary];
  if (q == "\x1b[=c" || q == "\x1b[=0c") return answers_[kTertiary];
  if (q == "\x1b[>q" || q == "\x1b[>0q") return answers_[kVersion];
  return {};
}

std::vector<TerminalQuery> QueryScanner::scan(std::string_view out, std::string& rest) {
  std::vector<TerminalQuery> found;
  size_t plain = 0;  // start of the bytes not yet given to `rest` in the ground state
  auto done = [&](std::optional<Kind> kind, size_t end) {
    if (kind) {
      found.push_back({*kind, held_, end});
    } else {
      rest += held_;
    }
    held_.clear();
    state_ = State::Ground;
    plain = end;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    switch (state_) {
      case State::Ground:
        if (c == kEsc) {
          rest.append(out.substr(plain, i - plain));
          held_.assign(1, c);
          state_ = State::Escape;
        }
        continue;
      case State::Escape:
        held_ += c;
        if (c == '[') {
          state_ = State::Csi;
        } else if (c == ']' || c == 'P') {
          state_ = State::String;
        } else if (c == kEsc) {
          held_.pop_back();
          rest += held_;
          held_.assign(1, c);
        } else {
          done(std::nullopt, i + 1);
        }
        continue;
      case State::Csi:
        held_ += c;
        if (c >= 0x40 && c <= 0x7E) {
          done(csiQuery(held_), i + 1);
        } else if (c < 0x20 || c > 0x7E) {
          done(std::nullopt, i + 1);  // no sequence of ours to judge
        }
        break;
      case State::String:
        held_ += c;
        if (c == '\a' && held_[1] == ']') {
          done(stringQuery(held_), i + 1);
        } else if (c == kEsc) {
          state_ = State::StringEscape;
        }
        break;
      case State::StringEscape:
        held_ += c;
        if (c == '\\') {
          done(stringQuery(held_), i + 1);
        } else {
          state_ = c == kEsc ? State::StringEscape : State::String;
        }
        break;
    }
    if (state_ != State::Ground && held_.size() > kMaxHeld) done(std::nullopt, i + 1);
  }
  if (state_ == State::Ground) rest.append(out.substr(plain));
  return found;
}

std::string QueryScanner::release() {
  state_ = State::Ground;
  std::string s;
  s.swap(held_);
  return s;
}

}  // namespace qv
