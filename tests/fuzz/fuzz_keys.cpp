// Any bytes from a terminal: decoded in two reads split anywhere, every key's
// text and fallback are key scripts the headless parser accepts, and the
// keys' bytes are the input, whole and in order; any text as a key script
// parses or is refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/key_script.h"
#include "host/terminal/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)qv::parseKeyScript(bytes);
  size_t cut = size ? data[0] % (size + 1) : 0;
  qv::TerminalKeyDecoder d;
  std::vector<qv::TypedKey> keys = d.feed(bytes.substr(0, cut));
  for (auto& k : d.feed(bytes.substr(cut))) keys.push_back(k);
  for (auto& k : d.flush()) keys.push_back(k);
  std::string passed;
  for (const qv::TypedKey& k : keys) {
    if (k.bytes.empty() || !qv::parseKeyScript(k.keys).ok() || !qv::parseKeyScript(k.fallback).ok())
      std::abort();
    passed += k.bytes;
  }
  if (passed != bytes) std::abort();
  return 0;
}
