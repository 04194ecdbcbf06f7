// Reading Windows bitmaps for company logos.
#include <gtest/gtest.h>

#include <string>

#include "platform/report/bmp_image.h"

namespace report {
namespace {

// Builds small bitmaps in memory, hands them to DecodeBmp and compares the pixels that come back.
// Bmp fills the headers through put32 and put16, which store numbers low byte first and need the
// string to be long enough already; it appends palette and rows untouched, so each test pads its
// own rows to 4 bytes. Expected pixels are 0xAARRGGBB with the top row first, while the file's
// bytes run blue, green, red.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// A BMP with a 40-byte info header, the palette (BGRA entries) and the rows as given.
std::string Bmp(int width, int height, int bits, const std::string& palette, const std::string& rows,
                std::uint32_t compression = 0) {
  std::string s(54, '\0');
  s[0] = 'B';
  s[1] = 'M';
  // The rows start after the 14-byte file header, the 40-byte info header and the palette: with
  // three palette entries, at 54 + 12 = 66.
  put32(s, 10, static_cast<std::uint32_t>(54 + palette.size()));
  put32(s, 14, 40);
  put32(s, 18, static_cast<std::uint32_t>(width));
  // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE.
  put32(s, 22, static_cast<std::uint32_t>(height));
  put16(s, 26, 1);
  put16(s, 28, static_cast<std::uint32_t>(bits));
  put32(s, 30, compression);
  put32(s, 46, static_cast<std::uint32_t>(palette.size() / 4));
  s += palette;
  s += rows;
  // Has to come last, since the total size is known only once palette and rows are in.
  put32(s, 2, static_cast<std::uint32_t>(s.size()));
  return s;
}

using Pixels = std::vector<std::uint32_t>;

TEST(BmpImage, TwentyFourBitsBottomUpWithRowPadding) {
  // Rows of 2 pixels take 6 bytes, padded to 8; the file's first row is the picture's last.
  const std::string rows = std::string(
                               "\x00\x00\xFF"
                               "\x00\xFF\x00"
                               "\0\0",
                               8) +  // red, green
                           std::string(
                               "\xFF\x00\x00"
                               "\xFF\xFF\xFF"
                               "\0\0",
                               8);  // blue, white
  const auto image = DecodeBmp(Bmp(2, 2, 24, "", rows));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->pixels, (Pixels{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
}

TEST(BmpImage, NegativeHeightIsTopDown) {
  // The explicit lengths keep the zero bytes in the strings. Each pixel's fourth byte is 0, yet
  // the pixels must come out opaque.
  const std::string rows = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
  const auto image = DecodeBmp(Bmp(1, -2, 32, "", rows));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (Pixels{0xFFFF0000, 0xFF0000FF}));
}

TEST(BmpImage, PalettedRows) {
  const std::string palette(
      "\x00\x00\x00\x00"
      "\xFF\xFF\xFF\x00"
      "\x00\x00\xFF\x00",
      12);
  const auto eight = DecodeBmp(Bmp(3, 1, 8, palette, std::string("\x02\x01\x00\x00", 4)));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->pixels, (Pixels{0xFFFF0000, 0xFFFFFFFF, 0xFF000000}));

  // The high half of a byte is the left pixel: 0x21 gives entries 2 and 1, then the next byte
  // gives entry 0.
  const auto four = DecodeBmp(Bmp(3, 1, 4, palette, std::string("\x21\x00\x00\x00", 4)));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->pixels, (Pixels{0xFFFF0000, 0xFFFFFFFF, 0xFF000000}));

  // Bits are read from the top: 0xA0 is 1010 0000, so the three pixels take entries 1, 0 and 1.
  const auto one = DecodeBmp(Bmp(3, 1, 1, palette.substr(0, 8), std::string("\xA0\x00\x00\x00", 4)));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->pixels, (Pixels{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));
}

TEST(BmpImage, SixteenBitsFiveFiveFive) {
  // The words are 0x7C00, all five red bits, and 0x001F, all five blue ones; a full 31 must widen
  // to 255, not to 31 * 8 = 248.
  const auto image = DecodeBmp(Bmp(2, 1, 16, "", std::string("\x00\x7C\x1F\x00", 4)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (Pixels{0xFFFF0000, 0xFF0000FF}));
}

TEST(BmpImage, RefusesWhatItCannotRead) {
  const std::string row("\x00\x00\xFF\x00", 4);
  struct Bad {
    const char* why;
    std::string bytes;
  };
  // The GIF case is 66 bytes long, more than both headers, so its length alone does not rule it
  // out. "rows cut short" holds 4 of the 16 bytes that two padded rows need.
  const Bad cases[] = {
      {"not a bitmap", "GIF89a" + std::string(60, '\0')},
      {"empty", ""},
      {"header cut short", Bmp(1, 1, 24, "", row).substr(0, 30)},
      {"rows cut short", Bmp(2, 2, 24, "", row)},
      {"run-length compressed", Bmp(1, 1, 8, std::string(4, '\0'), row, 1)},
      {"zero width", Bmp(0, 1, 24, "", row)},
      {"unknown depth", Bmp(1, 1, 7, "", row)},
      {"too many pixels", Bmp(100000, 100000, 1, std::string(8, '\0'), row)},
      {"palette cut short", Bmp(1, 1, 8, "", "").substr(0, 56)},
  };
  for (const Bad& bad : cases) EXPECT_FALSE(DecodeBmp(bad.bytes)) << bad.why;
}

}  // namespace
}  // namespace report
