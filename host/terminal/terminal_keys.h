// What a terminal sends for keys, split into keys and decoded into the key
// script's notation ("a", "{F5}", "{Alt+K}", "{HotKey}" ...), which
// parseKeyScript turns into the codes of a PC keyboard. Each key keeps the
// bytes it came as, so a key the kernel does not take reaches the foreground
// exactly as typed. A key a PC keyboard has no code for (a character outside
// code page 437, Shift or Alt with a cursor key, Alt with punctuation, a mouse
// report, a bracketed paste) has no key-script text: it is only ever passed on.
// A read may hold many keys or half of one: everything is decoded, an
// incomplete tail is kept for the next read, and no byte is ever dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TypedKey {
  std::string keys;      // key-script text of the PC key; empty when there is none
  std::string bytes;     // what the terminal sent
  std::string fallback;  // for the kernel when `keys` is empty ("{Esc}:" for ESC :)
  // The terminal's answer to a query of the foreground: the foreground's at
  // once, whoever has the keyboard.
  bool reply = false;
  bool operator==(const TypedKey&) const = default;
};

class TerminalKeyDecoder {
 public:
  // The keys of `bytes` (after what was held back). A sequence cut at the end
  // of a read, a lone ESC among them, waits for the rest of it.
  std::vector<TypedKey> feed(std::string_view bytes);
  // The held-back bytes, for when nothing more has come for a while: a lone
  // ESC is the Esc key, anything else is passed on as it is.
  std::vector<TypedKey> flush();
  bool pending() const { return !held_.empty(); }

 private:
  std::string held_;
  bool inPaste_ = false;  // between the markers of a bracketed paste
};

}  // namespace qv
