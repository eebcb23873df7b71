// Reading PSF console fonts: the two header versions, their Unicode tables,
// and gzip through zlib.
#include "host/render/console_font.h"

#include <zlib.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "host/command_line_files.h"
#include "host/cp437.h"

namespace qv {

namespace {

// PSF version 1: magic 36 04, mode, height; 8 pixels wide. Mode bit 0: 512
// glyphs instead of 256; bit 1: a Unicode table follows the glyphs, for
// each glyph little-endian 16-bit code points, FFFE before sequences of
// several, FFFF at its end.
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
// PSF version 2: magic 72 B5 4A 86, then 32-bit little-endian version,
// header size, flags (bit 0: Unicode table), glyph count, bytes a glyph,
// height, width. Its table is UTF-8: FE before sequences, FF at a glyph's end.
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t kPsf2HeaderBytes = 32;

// A font file inflates to a few kilobytes; more than this is no font.
constexpr size_t kMaxInflated = size_t{1} << 20;

uint32_t le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

bool startsWith(std::string_view s, const uint8_t* magic, size_t n) {
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(s[i]) != magic[i]) return false;
  return true;
}

// What a font file says of its glyphs, whichever version it is.
struct Layout {
  size_t count = 0, bytesPerGlyph = 0, height = 0, width = 0, first = 0;
  // The glyph each single code point of the Unicode table names (sequences
  // of several code points are not used).
  std::optional<std::unordered_map<char32_t, size_t>> unicode;
};

void readPsf1Table(std::string_view table, Layout& l) {
  auto& map = l.unicode.emplace();
  size_t glyph = 0;
  bool sequence = false;
  for (size_t at = 0; at + 1 < table.size() && glyph < l.count; at += 2) {
    char32_t cp = static_cast<uint8_t>(table[at]) | static_cast<uint8_t>(table[at + 1]) << 8;
    if (cp == 0xFFFF) {
      ++glyph;
      sequence = false;
    } else if (cp == 0xFFFE) {
      sequence = true;
    } else if (!sequence) {
      map.emplace(cp, glyph);
    }
  }
}

void readPsf2Table(std::string_view table, Layout& l) {
  auto& map = l.unicode.emplace();
  size_t glyph = 0, at = 0;
  bool sequence = false;
  while (at < table.size() && glyph < l.count) {
    auto b = static_cast<uint8_t>(table[at]);
    if (b == 0xFF) {
      ++glyph;
      sequence = false;
      ++at;
    } else if (b == 0xFE) {
      sequence = true;
      ++at;
    } else {
      char32_t cp = cp437::decodeUtf8(table, at);
      if (!sequence) map.emplace(cp, glyph);
    }
  }
}

bool readLayout(std::string_view f, Layout& l, std::string& why) {
  bool table;
  if (startsWith(f, kPsf1Magic, 2)) {
    if (f.size() < 4) {
      why = "truncated header";
      return false;
    }
    auto mode = static_cast<uint8_t>(f[2]);
    l.count = (mode & 1) ? 512 : 256;
    l.height = l.bytesPerGlyph = static_cast<uint8_t>(f[3]);
    l.width = 8;
    l.first = 4;
    table = (mode & 2) != 0;
  } else if (startsWith(f, kPsf2Magic, 4)) {
    if (f.size() < kPsf2HeaderBytes) {
      why = "truncated header";
      return false;
    }
    l.first = le32(f, 8);
    table = (le32(f, 12) & 1) != 0;
    l.count = le32(f, 16);
    l.bytesPerGlyph = le32(f, 20);
    l.height = le32(f, 24);
    l.width = le32(f, 28);
    if (l.first < kPsf2HeaderBytes || l.first > f.size()) {
      why = "bad header size";
      return false;
    }
  } else {
    why = "not a PSF font";
    return false;
  }
  if (l.height != kGlyphRows || l.width == 0 || l.width > 8 || l.bytesPerGlyph != l.height) {
    why = "glyphs are " + std::to_string(l.width) + "x" + std::to_string(l.height) + ", not 8x16";
    return false;
  }
  if (l.count == 0) {
    why = "no glyphs";
    return false;
  }
  if ((f.size() - l.first) / l.bytesPerGlyph < l.count) {
    why = "truncated glyphs";
    return false;
  }
  if (table) {
    std::string_view rest = f.substr(l.first + l.count * l.bytesPerGlyph);
    if (startsWith(f, kPsf1Magic, 2)) {
      readPsf1Table(rest, l);
    } else {
      readPsf2Table(rest, l);
    }
  }
  return true;
}

bool gunzip(std::string_view in, std::string& out, std::string& why) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    why = "cannot inflate";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<char> chunk(16384);
  int rc = Z_OK;
  while (rc == Z_OK && out.size() <= kMaxInflated) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    why = out.size() > kMaxInflated ? "too large for a font" : "bad gzip data";
    return false;
  }
  return true;
}

}  // namespace

bool parseConsoleFont(std::string_view file, ConsoleFont& font, std::string& why) {
  Layout l;
  if (!readLayout(file, l, why)) return false;
  font = ConsoleFont{};
  // The bits right of a narrow glyph's width are padding.
  auto widthMask = static_cast<uint8_t>(0xFF << (8 - l.width));
  for (int byte = 0; byte < 256; ++byte) {
    size_t glyph = static_cast<size_t>(byte);
    if (l.unicode) {
      auto found = l.unicode->find(cp437::glyph(static_cast<uint8_t>(byte)));
      if (found == l.unicode->end()) continue;
      glyph = found->second;
    } else if (glyph >= l.count) {
      continue;
    }
    std::string_view bits = file.substr(l.first + glyph * l.bytesPerGlyph, l.bytesPerGlyph);
    for (int row = 0; row < kGlyphRows; ++row)
      font.glyphs[byte][row] = static_cast<uint8_t>(bits[row]) & widthMask;
  }
  return true;
}

bool loadConsoleFont(const std::string& path, ConsoleFont& font, std::string& why) {
  std::string file;
  // A console font of 512 glyphs and its Unicode table is far below this.
  constexpr size_t kMaxFontBytes = 1 << 20;
  bool ok = readInputFile(path, kMaxFontBytes, file, why);
  if (ok && file.size() >= 2 && static_cast<uint8_t>(file[0]) == 0x1F &&
      static_cast<uint8_t>(file[1]) == 0x8B) {
    std::string inflated;
    ok = gunzip(file, inflated, why);
    file = std::move(inflated);
  }
  if (ok && parseConsoleFont(file, font, why)) return true;
  why = "cannot read the font '" + path + "': " + why;
  return false;
}

}  // namespace qv
