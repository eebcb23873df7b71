// Code page 437 and UTF-8: the glyph of every byte, standard output's form of it, and back.
#include "host/cp437.h"

#include <array>

namespace qv::cp437 {

namespace {

// Translates between code page 437 bytes and Unicode through two constant tables and the ASCII
// range between them, joined by glyphOf into one mapping. Screen text looks each byte up in that
// mapping, standard output uses ready UTF-8 bytes built from it at compile time, and the way back
// searches it. No state is kept between calls, so a caller decoding UTF-8 carries the position
// itself.
constexpr std::array<char32_t, 32> kLow = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by the byte minus 0x80, so the order of the entries is the mapping itself.
constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' '};

// Being constexpr, it can also fill kOutputForms at compile time. 0x7F needs its own test, since
// neither table covers it.
constexpr char32_t glyphOf(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte >= 0x80) return kHigh[byte - 0x80];
  return byte;
}

}  // namespace

char32_t glyph(uint8_t byte) {
  return glyphOf(byte);
}

// The size of the code point picks the length: U+00E9 becomes C3 A9, and U+2551 becomes E2 95 91.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string toUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) appendUtf8(out, glyph(static_cast<uint8_t>(c)));
  return out;
}

namespace {

// The UTF-8 bytes each byte of standard output becomes (none for 0x00 and the
// end-of-file mark), worked out once: output is translated a byte at a time.
struct OutputForm {
  char bytes[3];
  uint8_t count;
};

constexpr OutputForm outputForm(uint8_t b) {
  switch (b) {
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D: return {{static_cast<char>(b), 0, 0}, 1};
    case 0x00:
    case 0x1A: return {{0, 0, 0}, 0};
    default: break;
  }
  const char32_t cp = glyphOf(b);
  if (cp < 0x80) return {{static_cast<char>(cp), 0, 0}, 1};
  if (cp < 0x800) {
    return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  }
  // Three bytes are enough, as neither table holds a character above U+FFFF.
  return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))},
          3};
}

constexpr std::array<OutputForm, 256> kOutputForms = [] {
  std::array<OutputForm, 256> forms{};
  for (unsigned b = 0; b < 256; ++b) forms[b] = outputForm(static_cast<uint8_t>(b));
  return forms;
}();

}  // namespace

std::string outputToUtf8(std::string_view bytes) {
  // Room for three bytes per input byte, because the loop stores all three whatever the count. The
  // pointer moves only by the count, so surplus bytes are overwritten by the next form or cut off
  // by the resize: 41 00 82 advances by 1, 0 and 2, leaving three of nine bytes.
  std::string out(bytes.size() * 3, '\0');
  char* to = out.data();
  for (char c : bytes) {
    const OutputForm& f = kOutputForms[static_cast<uint8_t>(c)];
    to[0] = f.bytes[0];
    to[1] = f.bytes[1];
    to[2] = f.bytes[2];
    to += f.count;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::optional<uint8_t> fromUnicode(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  // Tried from the lowest byte up, past the ASCII range already answered above; U+2302 is found at
  // 0x7F.
  for (int b = 1; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    if (glyph(static_cast<uint8_t>(b)) == cp && cp != U' ') return static_cast<uint8_t>(b);
  }
  // The table shows 0xFF as a plain space, so the search cannot find the no-break space.
  if (cp == U'\u00A0') return 0xFF;
  return std::nullopt;
}

// Needs `pos` inside the text. Each call moves it by at least one byte, even on invalid input, so
// a loop over the text ends.
char32_t decodeUtf8(std::string_view text, size_t& pos) {
  auto b = static_cast<uint8_t>(text[pos]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (b >= 0x80 && extra == 0) {
    ++pos;
    return b;
  }
  // A sequence cut short by the end of the text gives up its lead byte alone: a final E2 95 comes
  // back as E2, then 95.
  if (extra > 0 && pos + extra >= text.size()) {
    ++pos;
    return b;
  }
  // The mask drops the length bits of the lead byte: for E2 it is 0x0F, leaving 2, and the bytes
  // 95 and 91 then build 0x95 and 0x2551.
  char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    auto c = static_cast<uint8_t>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh by a
      // later call.
      ++pos;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

}  // namespace qv::cp437
