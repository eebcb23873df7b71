#include "compiler/assignment_check.h"

#include "compiler/strings.h"
#include "compiler/suggestions.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>

namespace qv::basic {

namespace {

using Assigned = std::bitset<256>;

// Successors of each item: where control can go next. GOSUB continues at its
// target, and RETURN at every place after a GOSUB; an error or event handler
// is reached from the statement that sets it up. RESUME goes back to any
// statement after the first ON ERROR GOTO, and when events are set up, RETURN
// also to any statement after the first of them: those jumps "anywhere" are
// handled by the caller, as one set of assignments for every item from there.
enum Anywhere : uint8_t { kNowhere, kAfterOnError, kAfterEvents };

struct Flow {
  std::vector<std::vector<size_t>> next;
  std::vector<Anywhere> anywhere;
  size_t firstOnError = SIZE_MAX, firstEvent = SIZE_MAX;
};

Flow buildFlow(const Code& items) {
  std::unordered_map<std::string_view, size_t> labels;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == ItemKind::Label) labels.emplace(items[i].text, i);
  auto isOp = [&](size_t i) { return items[i].kind == ItemKind::Op; };
  Flow flow;
  for (size_t i = items.size(); i-- > 0;) {
    if (!isOp(i)) continue;
    Opcode op = items[i].op;
    if (op == Opcode::ON_ERROR_GOTO) flow.firstOnError = i;
    if (op == Opcode::ON_KEY || op == Opcode::ON_ANY_KEY || op == Opcode::ON_TIMER)
      flow.firstEvent = i;
  }
  bool events = flow.firstEvent != SIZE_MAX;
  flow.next.resize(items.size());
  flow.anywhere.resize(items.size(), kNowhere);
  std::vector<size_t> returnPoints, returns;
  for (size_t i = 0; i < items.size(); ++i) {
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
    auto jumpToTargets = [&] {
      if (kOpcodes[opcodeByte(items[i].op)].operands != OperandKind::Table)
        return jumpTo(items[i].text);
      size_t entries = static_cast<size_t>(items[i].number);
      for (size_t n = i + 1; n <= i + entries && n < items.size(); ++n) jumpTo(items[n].text);
    };
    switch (isOp(i) ? controlFlow(items[i].op) : ControlFlow::Next) {
      case ControlFlow::Next: break;
      case ControlFlow::Branch: jumpToTargets(); break;
      case ControlFlow::Jump:
        fallThrough = false;
        jumpToTargets();
        break;
      case ControlFlow::Call:
      case ControlFlow::CallOrNext:
        // A selector outside ON ... GOSUB's table goes on.
        fallThrough = controlFlow(items[i].op) == ControlFlow::CallOrNext;
        jumpToTargets();
        returnPoints.push_back(i + 1);
        break;
      case ControlFlow::Return:
        returns.push_back(i);
        if (events) flow.anywhere[i] = kAfterEvents;
        fallThrough = false;
        break;
      case ControlFlow::Resume:
        flow.anywhere[i] = kAfterOnError;
        fallThrough = false;
        break;
      case ControlFlow::Stop: fallThrough = false; break;
    }
    if (fallThrough && i + 1 < items.size()) flow.next[i].push_back(i + 1);
  }
  for (size_t r : returns)
    for (size_t p : returnPoints)
      if (p < items.size()) flow.next[r].push_back(p);
  return flow;
}

}  // namespace

void warnReadsBeforeAssignment(const Code& code, int commonCount,
                               const std::vector<const Token*>& reads,
                               const std::vector<std::string>& assignedNames,
                               Diagnostics& diagnostics) {
  if (code.empty()) return;
  Flow flow = buildFlow(code);
  std::vector<Assigned> state(code.size());
  std::vector<bool> reached(code.size()), queued(code.size());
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
  // What the jumps "anywhere" bring to every item from where they may land.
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
    const Item& l = code[i];
    if (l.kind == ItemKind::Note && l.site == CodeGen::kAssignment)
      out.set(static_cast<size_t>(l.number));
    Landing& landing = landings[flow.anywhere[i]];
    if (flow.anywhere[i] != kNowhere && (landing.bits | out) != landing.bits) {
      landing.bits |= out;
      for (size_t j = landing.from; j < code.size(); ++j)
        if (reached[j] && !queued[j]) {
          queued[j] = true;
          work.push_back(j);
        }
    }
    for (size_t n : flow.next[i]) reach(n, out);
  }

  std::map<size_t, const Token*> firstBadRead;  // by variable
  for (size_t i = 0; i < code.size(); ++i) {
    const Item& l = code[i];
    if (!reached[i] || l.kind != ItemKind::Note || l.site == CodeGen::kAssignment) continue;
    size_t variable = static_cast<size_t>(l.number);
    const Token* t = reads[l.site];
    if ((state[i] | landed(i)).test(variable)) continue;
    auto [it, fresh] = firstBadRead.emplace(variable, t);
    if (!fresh && (t->at.line < it->second->at.line ||
                   (t->at.line == it->second->at.line && t->at.column < it->second->at.column)))
      it->second = t;
  }
  for (const auto& [variable, t] : firstBadRead)
    diagnostics.warning(t->at, t->text + " is read before anything is assigned to it: it reads 0" +
                                   didYouMean(t->text, assignedNames));
}

}  // namespace qv::basic
