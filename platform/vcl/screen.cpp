/*
 * Stores the display size and creates the one screen object on first use.
 */
#include "platform/vcl/screen.h"

namespace vcl {

void TScreen::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

TScreen* Screen() {
  static TScreen screen;
  return &screen;
}

}  // namespace vcl
