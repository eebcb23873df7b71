// The keys typed on the user's terminal on their way to the machine: each
// waits its turn and goes to the kernel as PC key codes, or to the foreground
// as the bytes it was typed as when it has no PC code. The word a key stored
// in the BIOS key buffer is noted with those bytes, so that the foreground,
// reading that word, types the key exactly as it came.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/key_script.h"
#include "host/terminal/terminal_keys.h"

namespace qv {

class Machine;
class PtyProcess;

class KeyQueue {
 public:
  // `hotKey`: the key chosen as the hot key (the kernel gets its own hot key
  // for it); `kernelRuns` counts the kernel's turns, so that a key the kernel
  // handled while storing it is not noted for the foreground.
  KeyQueue(PtyProcess& pty, std::optional<std::vector<KeyEvent>> hotKey,
           const uint64_t& kernelRuns);

  // The keys of one read, in order (no answers of the terminal among them);
  // a run of text keys long enough to be a burst (a paste without
  // bracketed-paste mode) waits as one.
  void add(const std::vector<TypedKey>& keys);
  bool empty() const { return events_.empty(); }
  // Gives the next event of the first waiting key to the machine (`fg`: the
  // foreground runs); false when there was none to give.
  bool deliverOne(Machine& m, bool fg);

  // The bytes a typed key came as, for the word the foreground read; nothing
  // for a word nobody typed (one the kernel fed).
  std::optional<std::string> typedBytes(uint16_t word);
  void noKeyWaiting() { typedWords_.clear(); }
  bool typedWaiting(uint16_t word) const {
    return !typedWords_.empty() && typedWords_.front().first == word;
  }

 private:
  // A typed key waiting for its turn: PC codes for the kernel, the bytes as
  // typed for the foreground.
  struct PendingKey {
    std::vector<KeyEvent> events;  // for a key passed on: what the kernel gets of it
    size_t next = 0;
    std::string bytes;
    bool passOn = false;  // no PC code: the foreground gets the bytes, the kernel the fallback
    uint64_t id = 0;
    // A burst: the foreground gets all its bytes in one write while the kernel
    // is down and takes no text key (kernelMayTakeText); otherwise it is these
    // keys again.
    std::vector<TypedKey> parts;
  };

  PendingKey pending(const TypedKey& k);
  bool text(const TypedKey& k);

  PtyProcess& pty_;
  std::optional<std::vector<KeyEvent>> hotKey_;
  std::vector<KeyEvent> kernelHotKey_;
  const uint64_t& kernelRuns_;
  std::deque<PendingKey> events_;
  std::deque<std::pair<uint16_t, std::string>> typedWords_;
  uint64_t lastId_ = 0, notedId_ = 0;
  std::map<std::string, std::vector<KeyEvent>> scriptEvents_;  // of the keys' texts met
};

}  // namespace qv
