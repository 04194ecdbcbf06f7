#include "platform/vcl/scroll_box.h"

namespace vcl {

TScrollBox::TScrollBox(rtl::TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Invalidate();
}

}  // namespace vcl
