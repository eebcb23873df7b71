// The queue of typed keys: bursts, the chosen hot key, delivery to the kernel
// or the foreground, and the typed words noted for the foreground.
#include "host/terminal/key_queue.h"

#include <algorithm>
#include <cstdio>

#include "host/kernel_entry.h"
#include "host/terminal/pty_process.h"
#include "host/terminal/trace_log.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

// This many keys of text or more in one read of the terminal are a burst (a
// paste without bracketed-paste mode): no one types that fast.
constexpr size_t kBurstKeys = 16;

// The word function 0x00 makes of a stored word (see Bios::plainHead).
uint16_t plainWord(uint16_t word) {
  uint8_t lo = word & 0xFF, hi = word >> 8;
  if (lo == 0xE0 && hi != 0) return static_cast<uint16_t>(word & 0xFF00);
  if (hi == 0xE0) return static_cast<uint16_t>(((lo == 0x2F ? 0x35 : 0x1C) << 8) | lo);
  return word;
}

std::string hexWord(uint16_t word) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", word);
  return s;
}

}  // namespace

KeyQueue::KeyQueue(PtyProcess& pty, std::optional<std::vector<KeyEvent>> hotKey,
                   const uint64_t& kernelRuns)
    : pty_(pty),
      hotKey_(std::move(hotKey)),
      kernelHotKey_(parseKeyScript("{HotKey}").events),
      kernelRuns_(kernelRuns) {}

std::optional<std::string> KeyQueue::typedBytes(uint16_t word) {
  if (typedWords_.empty()) return std::nullopt;
  auto [typed, bytes] = typedWords_.front();
  if (word != typed && word != plainWord(typed)) {
    trace("word " + hexWord(word) + " read, not the one typed: encoded by the emulator");
    return std::nullopt;
  }
  typedWords_.pop_front();
  return bytes;
}

bool KeyQueue::deliverOne(Machine& m, bool fg) {
  if (!events_.front().parts.empty()) {
    PendingKey burst = std::move(events_.front());
    events_.pop_front();
    if (fg && !kernelMayTakeText()) {
      trace("burst to the foreground in one write");
      pty_.write(burst.bytes);
      return true;
    }
    trace("burst to the keyboard key by key");
    for (auto k = burst.parts.rbegin(); k != burst.parts.rend(); ++k)
      events_.push_front(pending(*k));
  }
  PendingKey& p = events_.front();
  if (p.passOn && fg) {
    trace("no PC code: to the foreground", p.bytes);
    pty_.write(p.bytes);
    events_.pop_front();
    return true;
  }
  if (p.next >= p.events.size()) {  // passed on, but the kernel has it now: nothing of it
    trace("no PC code, the kernel up: dropped", p.bytes);
    events_.pop_front();
    return false;
  }
  const KeyEvent e = p.events[p.next++];
  const bool note = fg && !p.passOn && p.id != notedId_;
  const uint64_t id = p.id;
  const std::string bytes = note ? p.bytes : std::string();
  if (p.next >= p.events.size()) events_.pop_front();
  if (e.kind == KeyEvent::Kind::Tick) {
    m.timerTick();
    return true;
  }
  Memory& mem = m.memory();
  const uint16_t tail = mem.read16(bda::kSegment, bda::kKeyBufferTail);
  const uint64_t runs = kernelRuns_;
  if (e.extended) m.keyboardCode(0xE0);
  m.keyboardCode(e.code, e.word);
  // The word the key stored, when the kernel let it through to the
  // foreground: it waits first in the buffer, unread.
  if (note && runs == kernelRuns_ && mem.read16(bda::kSegment, bda::kKeyBufferHead) == tail &&
      mem.read16(bda::kSegment, bda::kKeyBufferTail) != tail) {
    notedId_ = id;
    typedWords_.emplace_back(mem.read16(bda::kSegment, tail), bytes);
    trace("stored for the foreground as word " + hexWord(typedWords_.back().first), bytes);
  }
  return true;
}

void KeyQueue::add(const std::vector<TypedKey>& typed) {
  for (auto it = typed.begin(); it != typed.end();) {
    auto end = std::find_if_not(it, typed.end(), [this](const TypedKey& k) { return text(k); });
    if (static_cast<size_t>(end - it) >= kBurstKeys) {
      PendingKey burst;
      burst.id = ++lastId_;
      for (auto k = it; k != end; ++k) burst.bytes += k->bytes;
      burst.parts.assign(it, end);
      trace("burst of " + std::to_string(burst.parts.size()) + " keys");
      events_.push_back(std::move(burst));
      it = end;
    } else {
      for (auto k = it; k != end; ++k) events_.push_back(pending(*k));
      if (end != typed.end()) events_.push_back(pending(*end++));
      it = end;
    }
  }
}

KeyQueue::PendingKey KeyQueue::pending(const TypedKey& k) {
  trace("key " + (k.keys.empty() ? "without PC code " + k.fallback : k.keys), k.bytes);
  PendingKey p;
  p.bytes = k.bytes;
  p.id = ++lastId_;
  KeyScript script;
  if (!k.keys.empty()) script = parseKeyScript(k.keys);
  if (!k.keys.empty() && script.ok()) {
    p.events = std::move(script.events);
    if (hotKey_ && p.events == *hotKey_) p.events = kernelHotKey_;  // the chosen hot key
  } else {
    p.passOn = true;
    if (!k.fallback.empty()) {
      KeyScript fallback = parseKeyScript(k.fallback);
      if (fallback.ok()) p.events = std::move(fallback.events);
    }
  }
  return p;
}

// A key of text: no escape sequence (so none of the kernel's hot key) and
// not the chosen hot key.
bool KeyQueue::text(const TypedKey& k) {
  if (k.bytes.empty() || k.bytes[0] == '\x1b') return false;
  if (!hotKey_ || k.keys.empty()) return true;
  auto [at, added] = scriptEvents_.try_emplace(k.keys);
  if (added) at->second = parseKeyScript(k.keys).events;
  return at->second != *hotKey_;
}

}  // namespace qv
