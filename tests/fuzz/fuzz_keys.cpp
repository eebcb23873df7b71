// Any bytes from a terminal: decoded in two reads split anywhere, the keys are
// a key script the headless parser accepts; any text as a key script parses
// or is refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/headless/key_script.h"
#include "host/terminal/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)qv::parseKeyScript(bytes);
  size_t cut = size ? data[0] % (size + 1) : 0;
  qv::TerminalKeyDecoder d;
  std::string keys = d.feed(bytes.substr(0, cut));
  keys += d.feed(bytes.substr(cut));
  keys += d.flush();
  if (!qv::parseKeyScript(keys).ok()) std::abort();
  return 0;
}
