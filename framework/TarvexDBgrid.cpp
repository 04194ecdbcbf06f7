#include "framework/TarvexDBgrid.h"

namespace framework {

TTarvexDBgrid::TTarvexDBgrid(rtl::TComponent* AOwner)
    : vcl::TDBGrid(AOwner),
      colorFilaA_(vcl::clWindow),
      colorFilaB_(vcl::clWindow),
      colorFoco_(vcl::clHighlight) {}

void TTarvexDBgrid::SetColorFilaA(vcl::TColor color) {
  if (colorFilaA_ == color) return;
  colorFilaA_ = color;
  Invalidate();
}

void TTarvexDBgrid::SetColorFilaB(vcl::TColor color) {
  if (colorFilaB_ == color) return;
  colorFilaB_ = color;
  Invalidate();
}

void TTarvexDBgrid::SetColorFoco(vcl::TColor color) {
  if (colorFoco_ == color) return;
  colorFoco_ = color;
  Invalidate();
}

}  // namespace framework
