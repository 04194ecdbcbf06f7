#pragma once
// A small reader of Windows bitmaps (BMP), the format company logos were stored in: a picture
// in an image field prints without the original platform's graphics classes.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/api.h"

namespace report {

struct PLATFORM_API BmpImage {
  int width = 0;
  int height = 0;
  // 0xFFRRGGBB, rows from the top.
  std::vector<std::uint32_t> pixels;
};

// Uncompressed bitmaps of 1, 4, 8, 16 (5-5-5), 24 and 32 bits, bottom-up or top-down, with the
// Windows or OS/2 info header. nullopt for anything else, for a truncated file, or for more
// than 16 million pixels. Never reads outside bytes.
PLATFORM_API std::optional<BmpImage> DecodeBmp(std::string_view bytes);

}  // namespace report
