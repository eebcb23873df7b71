#include "compiler/assignment_check.h"

#include "compiler/strings.h"
#include "compiler/suggestions.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>

namespace qv::basic {

namespace {

using Assigned = std::bitset<256>;

// Successors of each line: where control can go next. GOSUB continues at its
// target, and RETURN at every place after a GOSUB; an error or event handler
// is reached from the statement that sets it up. RESUME goes back to any
// statement after the first ON ERROR GOTO, and when events are set up, RETURN
// also to any statement after the first of them: those jumps "anywhere" are
// handled by the caller, as one set of assignments for every line from there.
enum Anywhere : uint8_t { kNowhere, kAfterOnError, kAfterEvents };

struct Flow {
  std::vector<std::vector<size_t>> next;
  std::vector<Anywhere> anywhere;
  size_t firstOnError = SIZE_MAX, firstEvent = SIZE_MAX;
};

Flow buildFlow(const std::vector<std::string>& lines) {
  std::map<std::string_view, size_t> labels;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (!l.empty() && l.back() == ':' && l.find(' ') == std::string_view::npos)
      labels.emplace(l.substr(0, l.size() - 1), i);
  }
  static const std::set<std::string_view> kJumpOrNext = {
      "JUMP_IF_FALSE", "JUMP_IF_TRUE", "FOR_STEP", "NEXT",   "ON_ERROR_GOTO",
      "ON_KEY",        "ON_ANY_KEY",   "ON_TIMER", "ON_GOTO"};
  static const std::set<std::string_view> kJumpOnly = {"GOTO", "EXIT_FOR", "RESUME_TO",
                                                       "RETURN_TO"};
  static const std::set<std::string_view> kStop = {"END",  "RUN",   "NEW",
                                                   "LOAD", "CHAIN", "CHAIN_KEEPING"};
  Flow flow;
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string& l = lines[i];
    if (l.starts_with("ON_ERROR_GOTO ")) flow.firstOnError = i;
    if (l.starts_with("ON_KEY ") || l.starts_with("ON_ANY_KEY ") || l.starts_with("ON_TIMER "))
      flow.firstEvent = i;
  }
  bool events = flow.firstEvent != SIZE_MAX;
  flow.next.resize(lines.size());
  flow.anywhere.resize(lines.size(), kNowhere);
  std::vector<size_t> returnPoints, returns;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    size_t space = l.find(' ');
    std::string_view op = l.substr(0, space);
    std::string_view operand = space == std::string_view::npos ? "" : l.substr(space + 1);
    bool fallThrough = true;
    // An undefined label (already an error) is taken as going on, so that
    // the code after it is still checked.
    auto jumpTo = [&](std::string_view label) {
      auto it = labels.find(label);
      if (it != labels.end())
        flow.next[i].push_back(it->second);
      else
        fallThrough = true;
    };
    if (kJumpOrNext.count(op)) {
      for (auto t : split(operand, ',')) jumpTo(t);
    } else if (kJumpOnly.count(op)) {
      fallThrough = false;
      jumpTo(operand);
    } else if (op == "GOSUB" || op == "ON_GOSUB") {
      fallThrough = op == "ON_GOSUB";  // a selector outside the table goes on
      for (auto t : split(operand, ',')) jumpTo(t);
      returnPoints.push_back(i + 1);
    } else if (op == "RETURN" || op == "RETURN_POPDOWN") {
      returns.push_back(i);
      if (events) flow.anywhere[i] = kAfterEvents;
      fallThrough = false;
    } else if (op == "RESUME") {
      flow.anywhere[i] = kAfterOnError;
      fallThrough = false;
    } else if (kStop.count(op)) {
      fallThrough = false;
    }
    if (fallThrough && i + 1 < lines.size()) flow.next[i].push_back(i + 1);
  }
  for (size_t r : returns)
    for (size_t p : returnPoints)
      if (p < lines.size()) flow.next[r].push_back(p);
  return flow;
}

}  // namespace

void warnReadsBeforeAssignment(const std::vector<std::string>& lines, int commonCount,
                               const std::vector<const Token*>& reads,
                               const std::vector<std::string>& assignedNames,
                               Diagnostics& diagnostics) {
  if (lines.empty()) return;
  Flow flow = buildFlow(lines);
  std::vector<Assigned> state(lines.size());
  std::vector<bool> reached(lines.size()), queued(lines.size());
  std::vector<size_t> work;
  auto reach = [&](size_t at, const Assigned& in) {
    Assigned merged = state[at] | in;
    if (reached[at] && merged == state[at]) return;
    reached[at] = true;
    state[at] = merged;
    if (!queued[at]) {
      queued[at] = true;
      work.push_back(at);
    }
  };
  // What the jumps "anywhere" bring to every line from where they may land.
  struct Landing {
    size_t from;
    Assigned bits;
  };
  Landing landings[] = {{SIZE_MAX, {}}, {flow.firstOnError, {}}, {flow.firstEvent, {}}};
  auto landed = [&](size_t at) {
    Assigned bits;
    for (const Landing& l : landings)
      if (at >= l.from) bits |= l.bits;
    return bits;
  };
  Assigned start;
  for (int v = 0; v < commonCount; ++v) start.set(static_cast<size_t>(v));
  reach(0, start);
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    queued[i] = false;
    Assigned out = state[i] | landed(i);
    std::string_view l = lines[i];
    if (l.starts_with("@set ")) out.set(std::stoul(std::string(l.substr(5))));
    Landing& landing = landings[flow.anywhere[i]];
    if (flow.anywhere[i] != kNowhere && (landing.bits | out) != landing.bits) {
      landing.bits |= out;
      for (size_t j = landing.from; j < lines.size(); ++j)
        if (reached[j] && !queued[j]) {
          queued[j] = true;
          work.push_back(j);
        }
    }
    for (size_t n : flow.next[i]) reach(n, out);
  }

  std::map<size_t, const Token*> firstBadRead;  // by variable
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (!reached[i] || !l.starts_with("@get ")) continue;
    size_t space = l.find(' ', 5);
    size_t variable = std::stoul(std::string(l.substr(5, space - 5)));
    const Token* t = reads[std::stoul(std::string(l.substr(space + 1)))];
    if ((state[i] | landed(i)).test(variable)) continue;
    auto [it, fresh] = firstBadRead.emplace(variable, t);
    if (!fresh && (t->at.line < it->second->at.line ||
                   (t->at.line == it->second->at.line && t->at.column < it->second->at.column)))
      it->second = t;
  }
  for (const auto& [variable, t] : firstBadRead)
    diagnostics.warning(t->at, t->text +
                                   " is read before anything is assigned to it: it holds an "
                                   "empty string, and arithmetic on it fails with error 7" +
                                   didYouMean(t->text, assignedNames));
}

}  // namespace qv::basic
