// The record kept beside the terminal emulator: pens in full (SGR parsed and
// written back in the program's forms), their table, and the output modes.
#include "host/terminal/screen_record.h"

#include "host/terminal/terminal_sequences.h"

namespace qv {

namespace {

// Turns SGR parameters into pens, writes pens back as escape sequences, and numbers them so that a
// small integer can stand for a full drawing state. Pen::apply changes a pen step by step, and
// intern then gives equal pens the same number and stores their reduced sequence beside them. The
// table's two vectors and its map must stay in step, which compact preserves while renumbering.
// Separately, OutputModes::restore rebuilds scroll region, origin, wrap and character sets, and
// places the cursor last. A missing parameter, stored as -1, reads as 0 here.
long value(const long* p, int i) {
  return p[i] < 0 ? 0 : p[i];
}

void appendColour(std::string& s, const PenColour& c, int base) {
  switch (c.form) {
    case PenColour::kDefault: return;
    case PenColour::kAnsi:
      // The bright colours sit 60 above the normal ones: index 9 with base 30 gives 91, index 1
      // gives 31.
      s += ";" + std::to_string(c.a < 8 ? base + c.a : base + 60 + c.a - 8);
      return;
    case PenColour::kIndexed:
      // Base plus 8 is the extended-colour code, 38 for the foreground and 48 for the background.
      s += ";" + std::to_string(base + 8) + ";5;" + std::to_string(c.a);
      return;
    case PenColour::kRgb:
      s += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.a) + ";" +
           std::to_string(c.b) + ";" + std::to_string(c.c);
      return;
  }
}

uint8_t byteOf(long v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// An extended colour (38, 48, 58) at parameter i, in the `;` form (5;N or
// 2;R;G;B following) or the `:` form (sub-parameters, perhaps with a colour
// space before R). Returns the last parameter it took; false colour when
// malformed.
int extendedColour(const long* p, const char* sep, int n, int i, PenColour& out, bool& ok) {
  ok = false;
  if (i + 1 < n && sep[i] == ':') {
    int end = i;
    while (end + 1 < n && sep[end] == ':') ++end;
    int count = end - i;  // sub-parameters
    long kind = count >= 1 ? value(p, i + 1) : -1;
    if (kind == 5 && count >= 2) {
      out = {PenColour::kIndexed, byteOf(value(p, i + 2)), 0, 0};
      ok = true;
    } else if (kind == 2 && count >= 4) {
      // 38:2::10:20:30 has five sub-parameters, so red is at i + 3; 38:2:10:20:30 has four and red
      // is at i + 2.
      int at = count >= 5 ? i + 3 : i + 2;  // past the colour space
      out = {PenColour::kRgb, byteOf(value(p, at)), byteOf(value(p, at + 1)),
             byteOf(value(p, at + 2))};
      ok = true;
    }
    // Returned for a malformed group too, so its sub-parameters are not read as attributes of
    // their own.
    return end;
  }
  if (i + 1 >= n) return i;
  long kind = value(p, i + 1);
  if (kind == 5 && i + 2 < n) {
    out = {PenColour::kIndexed, byteOf(value(p, i + 2)), 0, 0};
    ok = true;
    return i + 2;
  }
  if (kind == 2 && i + 4 < n) {
    out = {PenColour::kRgb, byteOf(value(p, i + 2)), byteOf(value(p, i + 3)),
           byteOf(value(p, i + 4))};
    ok = true;
    // In 38;2;10;20;30;1 this is the index of 30, and the caller's loop goes on with 1, bold.
    return i + 4;
  }
  return n;  // a malformed colour ends the sequence, as terminals read it
}

}  // namespace

void Pen::apply(const long* p, const char* sep, int n) {
  // The character set is not an SGR attribute, so it has to survive the resets that replace the
  // whole pen.
  const char keep = charset;
  if (n == 0) {
    *this = Pen{};
    charset = keep;
    return;
  }
  for (int i = 0; i < n; ++i) {
    long v = value(p, i);
    bool sub = i + 1 < n && sep[i] == ':';
    auto set = [&](uint16_t f, bool on) { flags = on ? flags | f : flags & ~f; };
    PenColour c;
    bool ok = false;
    switch (v) {
      case 0:
        *this = Pen{};
        charset = keep;
        break;
      case 1: set(kBold, true); break;
      case 2: set(kDim, true); break;
      case 3: set(kItalic, true); break;
      case 4:
        underline = 1;
        if (sub) {
          long style = value(p, i + 1);
          // 4:3 gives curly and 4:0 turns underlining off; a style above 5 falls back to single.
          underline = static_cast<uint8_t>(style <= 5 ? style : 1);
        }
        break;
      case 5: set(kBlink, true); break;
      case 6: set(kRapidBlink, true); break;
      case 7: set(kReverse, true); break;
      case 8: set(kConceal, true); break;
      case 9: set(kStrike, true); break;
      case 21: underline = 2; break;
      // Bold and dim share this one off code, so both go.
      case 22: set(kBold | kDim, false); break;
      case 23: set(kItalic, false); break;
      case 24: underline = 0; break;
      case 25: set(kBlink | kRapidBlink, false); break;
      case 27: set(kReverse, false); break;
      case 28: set(kConceal, false); break;
      case 29: set(kStrike, false); break;
      case 38:
      case 48:
      case 58:
        // On failure the pen keeps its colour. The index returned is already the last one
        // consumed, hence the continue past the group skipping below.
        i = extendedColour(p, sep, n, i, c, ok);
        if (ok) (v == 38 ? fg : v == 48 ? bg : ul) = c;
        continue;
      case 39: fg = {}; break;
      case 49: bg = {}; break;
      case 53: set(kOverline, true); break;
      case 55: set(kOverline, false); break;
      case 59: ul = {}; break;
      default:
        if (v >= 30 && v <= 37) fg = {PenColour::kAnsi, static_cast<uint8_t>(v - 30), 0, 0};
        if (v >= 40 && v <= 47) bg = {PenColour::kAnsi, static_cast<uint8_t>(v - 40), 0, 0};
        // Bright colours are stored as 8 to 15: code 95 becomes index 13, which appendColour turns
        // back into 95.
        if (v >= 90 && v <= 97) fg = {PenColour::kAnsi, static_cast<uint8_t>(v - 90 + 8), 0, 0};
        if (v >= 100 && v <= 107) bg = {PenColour::kAnsi, static_cast<uint8_t>(v - 100 + 8), 0, 0};
        break;
    }
    // The rest of a group of sub-parameters belongs to its first.
    while (i + 1 < n && sep[i] == ':') ++i;
  }
}

std::string Pen::sgr() const {
  // Starting from a reset makes the result independent of the terminal's earlier state; a bold pen
  // with a red foreground gives 0;1;31. The character set is not part of it.
  std::string s = "\x1b[0";
  if (flags & kBold) s += ";1";
  if (flags & kDim) s += ";2";
  if (flags & kItalic) s += ";3";
  if (underline == 1) s += ";4";
  if (underline == 2) s += ";21";
  if (underline > 2) s += ";4:" + std::to_string(underline);
  if (flags & kBlink) s += ";5";
  if (flags & kRapidBlink) s += ";6";
  if (flags & kReverse) s += ";7";
  if (flags & kConceal) s += ";8";
  if (flags & kStrike) s += ";9";
  if (flags & kOverline) s += ";53";
  appendColour(s, fg, 30);
  appendColour(s, bg, 40);
  // Underline colour has no short codes, so an ANSI index is written in the indexed form.
  if (ul.form == PenColour::kIndexed || ul.form == PenColour::kAnsi)
    s += ";58;5;" + std::to_string(ul.a);
  if (ul.form == PenColour::kRgb)
    s += ";58;2;" + std::to_string(ul.a) + ";" + std::to_string(ul.b) + ";" + std::to_string(ul.c);
  return s + "m";
}

// Leaves out dim, conceal, overline and underline colour, and merges the underline styles into one
// and the two blink rates into one. Different pens can therefore give the same string.
std::string Pen::emulatorSgr() const {
  std::string s = "\x1b[0";
  if (flags & kBold) s += ";1";
  if (flags & kItalic) s += ";3";
  if (underline) s += ";4";
  if (flags & (kBlink | kRapidBlink)) s += ";5";
  if (flags & kReverse) s += ";7";
  if (flags & kStrike) s += ";9";
  appendColour(s, fg, 30);
  appendColour(s, bg, 40);
  return s + "m";
}

// Dropping the rest, character set included, lets cells erased under different pens share one
// number when their backgrounds match.
Pen Pen::erased() const {
  Pen e;
  e.bg = bg;
  return e;
}

size_t PenTable::Hash::operator()(const Pen& p) const {
  auto colour = [](const PenColour& c) {
    return static_cast<uint32_t>(c.form) << 24 | static_cast<uint32_t>(c.a) << 16 |
           static_cast<uint32_t>(c.b) << 8 | c.c;
  };
  // Flags, underline and character set take separate bits, so they cannot overlap before mixing.
  uint64_t h = static_cast<uint64_t>(p.flags) << 32 | static_cast<uint64_t>(p.underline) << 16 |
               static_cast<uint8_t>(p.charset);
  h = h * 0x9E3779B97F4A7C15ull ^ colour(p.fg);
  h = h * 0x9E3779B97F4A7C15ull ^ colour(p.bg);
  h = h * 0x9E3779B97F4A7C15ull ^ colour(p.ul);
  // Folds the high bits into the low ones, which the multiplications alone mix less well.
  return static_cast<size_t>(h ^ h >> 29);
}

uint32_t PenTable::intern(const Pen& pen) {
  // The next free number is offered but used only if the pen is new. Growing the vectors can
  // invalidate references obtained earlier from the table.
  auto [at, added] = ids_.try_emplace(pen, static_cast<uint32_t>(pens_.size()));
  if (added) {
    pens_.push_back(pen);
    emulatorSgrs_.push_back(pen.emulatorSgr());
  }
  return at->second;
}

void PenTable::compact(std::vector<uint32_t>& used) {
  std::vector<Pen> kept;
  std::vector<std::string> keptSgrs;
  ids_.clear();
  for (size_t id = 0; id < pens_.size(); ++id) {
    if (id != 0 && (id >= used.size() || used[id] == 0)) continue;
    // The mark has been tested above, so its slot can now take the new number. With four pens,
    // marks 0,0,1,1 become 0,0,1,2: pen 0 is kept even unmarked, and an unused pen's entry stays
    // 0.
    if (id < used.size()) used[id] = static_cast<uint32_t>(kept.size());
    ids_.emplace(pens_[id], static_cast<uint32_t>(kept.size()));
    kept.push_back(pens_[id]);
    keptSgrs.push_back(std::move(emulatorSgrs_[id]));
  }
  pens_ = std::move(kept);
  emulatorSgrs_ = std::move(keptSgrs);
}

std::string OutputModes::restore(int rows, int row, int column) const {
  // Setting the region or origin mode moves the cursor home, so both come before the final cursor
  // move.
  std::string s = "\x1b[?6l";
  // An open edge is filled in and the bottom is capped: top 5 and bottom 30 on 24 rows give 5;24.
  if (top > 0 || bottom > 0)
    s += "\x1b[" + std::to_string(top > 0 ? top : 1) + ";" +
         std::to_string(bottom > 0 && bottom < rows ? bottom : rows) + "r";
  else
    s += "\x1b[r";
  if (origin) s += "\x1b[?6h";
  s += autowrap ? "\x1b[?7h" : "\x1b[?7l";
  static constexpr char kDesignators[4] = {'(', ')', '*', '+'};
  for (int g = 0; g < 4; ++g)
    if (g == 0 || sets[g] != 'B') s += std::string("\x1b") + kDesignators[g] + sets[g];
  // In order, the controls that invoke G0, G1, G2 and G3 into GL.
  static constexpr const char* kShifts[4] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
  s += kShifts[shift & 3];
  // Origin mode counts rows from the top of the region: row 10 with top 5 becomes 6.
  int r = origin && top > 0 ? row - (top - 1) : row;
  return s + sequence::cursorTo(r, column);
}

}  // namespace qv
