/*
 * Resolves a stored colour to a plain one, taking system colours from a fixed table instead of
 * asking the running desktop.
 */
#include "platform/vcl/colors.h"

#include <array>

namespace vcl {

namespace {

// The default Windows desktop scheme, by system colour index.
constexpr std::array<TColor, 31> kSystemScheme = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

}  // namespace

TColor ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  if ((bits & 0xFF000000u) == 0xFF000000u) {
    const auto index = bits & 0xFFu;
    // clBtnFace is 0xFF00000F, so index 15 gives RGB(240, 240, 240). The table ends at index 30; a
    // higher index gives black.
    return index < kSystemScheme.size() ? kSystemScheme[index] : clBlack;
  }
  // Must come before the mask below, which would turn clDefault (0x20000000) into black.
  if (color == clNone || color == clDefault) return clWhite;
  return static_cast<TColor>(bits & 0x00FFFFFFu);
}

}  // namespace vcl
