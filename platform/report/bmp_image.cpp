/*
 * Decodes an uncompressed bitmap held in memory into opaque 32-bit pixels, top row first. The
 * reader's accessors don't check bounds themselves, so the decoder first proves with has() that
 * the header, the palette and the whole pixel area lie inside the input. Header values choose the
 * palette, row size and row order, and one loop then turns each stored pixel into a colour.
 * Unsupported or truncated input gives nullopt before the image is allocated.
 */
#include "platform/report/bmp_image.h"

#include <cstdlib>

namespace report {
namespace {

constexpr std::int64_t kMaxPixels = 16 * 1024 * 1024;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool has(std::size_t at, std::size_t count) const {
    // Subtracting after the first test avoids the overflow that at + count could have.
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  // Goes through unsigned char so that bytes from 0x80 up don't spread sign bits into the wider
  // values.
  std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::uint32_t u16(std::size_t at) const { return byte(at) | byte(at + 1) << 8; }
  std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

 private:
  std::string_view bytes_;
};

std::uint32_t opaque(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

}  // namespace

std::optional<BmpImage> DecodeBmp(std::string_view bytes) {
  const Reader in(bytes);
  if (!in.has(0, 18) || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const std::size_t dataOffset = in.u32(10);
  const std::size_t headerSize = in.u32(14);
  const bool core = headerSize == 12;
  if (!core && headerSize < 40) return std::nullopt;
  if (!in.has(14, headerSize)) return std::nullopt;

  std::int64_t width, height;
  std::uint32_t bitCount, compression = 0, colorsUsed = 0;
  if (core) {
    width = in.u16(18);
    height = static_cast<std::int16_t>(in.u16(20));
    bitCount = in.u16(24);
  } else {
    width = in.i32(18);
    height = in.i32(22);
    bitCount = in.u16(28);
    compression = in.u32(30);
    colorsUsed = in.u32(46);
  }
  if (compression != 0) return std::nullopt;  // only uncompressed (BI_RGB)
  // A negative height marks rows stored top first, so the sign is noted before llabs drops it.
  const bool topDown = height < 0;
  height = std::llabs(height);
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return std::nullopt;

  std::vector<std::uint32_t> palette;
  if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
    const std::uint32_t maxColors = 1u << bitCount;
    const std::uint32_t count = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t paletteAt = 14 + headerSize;
    if (!in.has(paletteAt, count * entrySize)) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = paletteAt + i * entrySize;
      palette.push_back(opaque(in.byte(at + 2), in.byte(at + 1), in.byte(at)));
    }
  } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return std::nullopt;
  }

  // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, rounded up to 96, so 12 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  if (!in.has(dataOffset, stride * static_cast<std::size_t>(height))) return std::nullopt;

  BmpImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width * height));
  for (std::int64_t row = 0; row < height; ++row) {
    const std::size_t source =
        dataOffset + stride * static_cast<std::size_t>(topDown ? row : height - 1 - row);
    std::uint32_t* target = &image.pixels[static_cast<std::size_t>(row * width)];
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t pixel;
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so it
          // is byte 1 with shift 0.
          const std::uint32_t shift = 8 - bitCount - bit % 8;
          const std::uint32_t index = (in.byte(source + bit / 8) >> shift) & ((1u << bitCount) - 1);
          // A palette may hold fewer colours than the bit depth can index; an index past its end
          // is drawn black.
          pixel = index < palette.size() ? palette[index] : opaque(0, 0, 0);
          break;
        }
        case 16: {
          const std::uint32_t v = in.u16(source + static_cast<std::size_t>(x) * 2);
          // Repeating the top bits at the bottom maps 31 to 255, where a plain shift would stop at
          // 248.
          const auto expand = [](std::uint32_t five) { return (five << 3) | (five >> 2); };
          pixel = opaque(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
          break;
        }
        default: {
          const std::size_t at = source + static_cast<std::size_t>(x) * (bitCount / 8);
          pixel = opaque(in.byte(at + 2), in.byte(at + 1), in.byte(at));
        }
      }
      target[x] = pixel;
    }
  }
  return image;
}

}  // namespace report
