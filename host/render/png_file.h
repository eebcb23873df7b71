// Pictures in the 16 PC colours written as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/screen_picture.h"

namespace qv {

// The PNG file of `pixels` (width x height, each a colour number of
// kPcColours): indexed colour, 4 bits a pixel, the 16 colours its palette.
// False, with the reason in `why`, when libpng refuses.
bool encodePng(const std::vector<uint8_t>& pixels, int width, int height, std::string& png,
               std::string& why);

// The PNG file of a screen's 4000 bytes of cells (renderScreen, encodePng).
bool screenPng(std::string_view cells, const ConsoleFont& font, Adapter adapter, std::string& png,
               std::string& why);

}  // namespace qv
