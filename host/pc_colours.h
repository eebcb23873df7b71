// The 16 colours of the PC's text attributes, in CGA order (blue is 1), as
// the colour adapter shows them: brown (6) rather than dark yellow.
#pragma once

#include <array>

namespace qv {

struct Rgb {
  int r, g, b;
};

inline constexpr std::array<Rgb, 16> kPcColours = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

}  // namespace qv
