// PNG encoding through libpng's simplified writing interface, which reports
// failures in the image structure instead of jumping out of the caller.
#include "host/render/png_file.h"

#include <png.h>

#include "host/pc_colours.h"

namespace qv {

// Turns a grid of colour numbers into an in-memory PNG, and chains the cell renderer to it for
// whole text screens. Each input byte is an index into kPcColours, copied here into the palette
// that libpng stores with the picture. Nothing touches the disk: the caller gets the bytes in the
// string, or false and a reason.
bool encodePng(const std::vector<uint8_t>& pixels, int width, int height, std::string& png,
               std::string& why) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    why = "picture size does not match its pixels";
    return false;
  }
  uint8_t palette[kPcColours.size() * 3];
  for (size_t i = 0; i < kPcColours.size(); ++i) {
    palette[i * 3] = static_cast<uint8_t>(kPcColours[i].r);
    palette[i * 3 + 1] = static_cast<uint8_t>(kPcColours[i].g);
    palette[i * 3 + 2] = static_cast<uint8_t>(kPcColours[i].b);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPcColours.size();
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  // With a null buffer libpng only stores the needed size, so the string can be grown before the
  // second call fills it; the second resize then cuts it to the bytes really written.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width, palette)) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), width, palette)) {
      png.resize(size);
      return true;
    }
  }
  why = std::string("PNG: ") + image.message;
  png_image_free(&image);
  return false;
}

bool screenPng(std::string_view cells, const ConsoleFont& font, Adapter adapter, std::string& png,
               std::string& why) {
  // renderScreen returns a full-size picture even for short cell data, the rest staying colour 0,
  // so the size check in encodePng holds.
  return encodePng(renderScreen(cells, font, adapter), kPictureWidth, kPictureHeight, png, why);
}

}  // namespace qv
