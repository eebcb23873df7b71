// What a terminal sends for keys, decoded into the key script's notation
// ("a", "{F5}", "{Alt+K}", "{HotKey}", "{Scan:54}" ...), which parseKeyScript
// turns into the codes of a PC keyboard. A read may hold many sequences or
// half of one: everything is decoded, an incomplete tail is kept for the next
// read, and no byte is ever dropped (a sequence we do not know is typed as
// Esc followed by its characters).
#pragma once

#include <string>
#include <string_view>

namespace qv {

class TerminalKeyDecoder {
 public:
  // The keys of `bytes` (after what was held back), as key-script text.
  std::string feed(std::string_view bytes);
  // The held-back bytes as keys, for when nothing more has come for a while:
  // a lone ESC is the Esc key.
  std::string flush();
  bool pending() const { return !held_.empty(); }

 private:
  std::string held_;
};

}  // namespace qv
