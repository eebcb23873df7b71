// What the terminal emulator does not keep of the foreground's drawing, kept
// beside it: the full SGR state and character set each cell was drawn with
// (pens, interned in a table), and the modes that decide where and how the
// program's output lands (scroll region, origin mode, autowrap, G0-G3).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

// A colour as the program chose it: the form matters too, as terminals show
// `31` and `38;5;1` differently when bold brightens.
struct PenColour {
  enum Form : uint8_t { kDefault, kAnsi, kIndexed, kRgb };
  Form form = kDefault;
  uint8_t a = 0, b = 0, c = 0;  // index 0-15 (kAnsi), 0-255 (kIndexed), or red, green, blue
  bool operator==(const PenColour&) const = default;
};

struct Pen {
  enum Flag : uint16_t {
    kBold = 1,
    kDim = 2,
    kItalic = 4,
    kBlink = 8,
    kRapidBlink = 16,
    kReverse = 32,
    kConceal = 64,
    kStrike = 128,
    kOverline = 256,
  };
  uint16_t flags = 0;
  uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed
  char charset = 'B';     // of the characters drawn: 'B' ASCII, '0' line drawing, 'A' British
  PenColour fg, bg, ul;
  bool operator==(const Pen&) const = default;

  // Applies an SGR sequence's parameters (-1 for a missing one; `separators`
  // holds ';' or ':' after each).
  void apply(const long* parameters, const char* separators, int count);
  // The sequence that sets this pen on a terminal, from a reset.
  std::string sgr() const;
  // The same restricted to what the emulator keeps, in the forms it reads.
  std::string emulatorSgr() const;
  // Of an erased cell: only the background shows.
  Pen erased() const;
};

// Pens by number; number 0 is the default pen.
class PenTable {
 public:
  PenTable() { intern(Pen{}); }
  uint32_t intern(const Pen& pen);
  const Pen& operator[](uint32_t id) const { return pens_[id]; }
  // Pen::emulatorSgr of a pen, made once.
  const std::string& emulatorSgr(uint32_t id) const { return emulatorSgrs_[id]; }
  size_t size() const { return pens_.size(); }
  // Keeps only the pens marked in `used` (indexed by number), renumbered;
  // `used` becomes the map from old numbers to new ones.
  void compact(std::vector<uint32_t>& used);

 private:
  struct Hash {
    size_t operator()(const Pen& p) const;
  };
  std::vector<Pen> pens_;
  std::vector<std::string> emulatorSgrs_;
  std::unordered_map<Pen, uint32_t, Hash> ids_;
};

// The modes of the program's output that a terminal keeps between writes and
// that the kernel's drawing sets otherwise.
struct OutputModes {
  int top = 0, bottom = 0;  // the scroll region's rows, 1-based; 0 for the screen's edge
  bool origin = false, autowrap = true;
  char sets[4] = {'B', 'B', 'B', 'B'};  // G0-G3
  int shift = 0;                        // the set invoked into GL
  char charset() const { return sets[shift]; }
  // The bytes that set these modes on a terminal of `rows` and then put the
  // cursor at (row, column) of the screen.
  std::string restore(int rows, int row, int column) const;
};

}  // namespace qv
