// Standard input's bytes to the keys of the console run.
#include "host/console/console_keys.h"

#include <string>

namespace qv {

// Typed bytes pass through line-break folding, the terminal decoder and the key-script parser into
// a queue with one entry per key, filled at the back by feed() and end() and emptied from the
// front by next(). The queue must not be empty when next() is called.
void ConsoleKeys::feed(std::string_view bytes) {
  std::string typed;
  typed.reserve(bytes.size());
  for (char c : bytes) {
    const bool lf = c == '\n';
    // The flag outlives the call, so a CR LF split between two reads still gives one Enter.
    if (lf && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    typed.push_back(lf ? '\r' : c);
  }
  add(decoder_.feed(typed));
}

void ConsoleKeys::end() {
  add(decoder_.flush());
}

void ConsoleKeys::add(const std::vector<TypedKey>& typed) {
  for (const TypedKey& key : typed) {
    const std::string& text = key.keys.empty() ? key.fallback : key.keys;
    if (text.empty() || text == "{HotKey}" || text == "{Shift+HotKey}") continue;
    KeyScript script = parseKeyScript(text);
    if (script.ok() && !script.events.empty()) keys_.push_back(std::move(script.events));
  }
}

std::vector<KeyEvent> ConsoleKeys::next() {
  std::vector<KeyEvent> events = std::move(keys_.front());
  keys_.pop_front();
  return events;
}

}  // namespace qv
