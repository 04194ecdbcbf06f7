// The bitmap reader on any bytes a logo field may hold: it never reads outside them and what
// it returns is a whole picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/report/bmp_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = report::DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
  if (image && (image->width <= 0 || image->height <= 0 ||
                image->pixels.size() !=
                    static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)))
    std::abort();
  return 0;
}
